#!/usr/bin/env bash
# Builds the front-end and the native program into build/.
# QUILLNEST_CDN_ORIGIN: the https origin of the reading-font stylesheet
# (empty: none). Tests set a loopback origin so that nothing leaves the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
export QUILLNEST_CDN_ORIGIN="${QUILLNEST_CDN_ORIGIN-https://cdn.jsdelivr.net}"
(cd frontend && npm run build --silent)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DQUILLNEST_CDN_ORIGIN=${QUILLNEST_CDN_ORIGIN}" \
  ${QUILLNEST_CMAKE_ARGS:-}
ninja -C build
