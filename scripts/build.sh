#!/usr/bin/env bash
# Builds the front-end and the native program into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -f frontend/package.json ]; then
  (cd frontend && npm run build --silent)
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${QUILLNEST_CMAKE_ARGS:-}
ninja -C build
