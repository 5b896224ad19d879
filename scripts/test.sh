#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# No test reaches past the loopback interface: the stylesheet origin is a closed local port.
export QUILLNEST_CDN_ORIGIN="https://127.0.0.1:9"
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"
