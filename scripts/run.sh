#!/usr/bin/env bash
# Sets up the machine, builds the program alone into build/ and starts it on
# its default workspace.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh app
exec ./build/desktop/quillnest
