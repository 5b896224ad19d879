#!/usr/bin/env bash
# Builds into a folder of its own for each kind of build, so that switching
# between them rebuilds nothing:
#   scripts/build.sh        the program alone, into build/ (what scripts/run.sh starts)
#   scripts/build.sh test   the program, its tests and benchmarks, into build-test/
# QUILLNEST_BUILD_DIR: another folder; QUILLNEST_CMAKE_ARGS: more CMake options.
# QUILLNEST_CDN_ORIGIN: the https origin of the program's reading-font
# stylesheet (unset: the default, empty: none). The test build's is a closed
# loopback port, so that no test reaches past the machine; so are its update
# and telemetry origins, which the end-to-end tests redirect to fake servers.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/node.sh
use_project_node

case "${1:-app}" in
  app)
    dir=build
    options=(-DQUILLNEST_BUILD_TESTS=OFF -DQUILLNEST_BUILD_BENCH=OFF)
    if [ -n "${QUILLNEST_CDN_ORIGIN+set}" ]; then
      options+=("-DQUILLNEST_CDN_ORIGIN=${QUILLNEST_CDN_ORIGIN}")
    else
      options+=(-UQUILLNEST_CDN_ORIGIN)
    fi
    ;;
  test)
    dir=build-test
    options=(-DQUILLNEST_BUILD_TESTS=ON -DQUILLNEST_BUILD_BENCH=ON "-DQUILLNEST_CDN_ORIGIN=https://127.0.0.1:9"
             "-DQUILLNEST_UPDATE_ORIGIN=https://127.0.0.1:9" "-DQUILLNEST_TELEMETRY_ORIGIN=https://127.0.0.1:9"
             -DQUILLNEST_TEST_NETWORK_HOOKS=ON)
    ;;
  *)
    echo "usage: scripts/build.sh [app|test]" >&2
    exit 2
    ;;
esac
dir=${QUILLNEST_BUILD_DIR:-$dir}
# shellcheck disable=SC2206 # the extra options are split on purpose
options+=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${QUILLNEST_CMAKE_ARGS:-})

# CMake runs again only when the options differ from the folder's last ones;
# for a changed CMake file the build re-runs it by itself.
settings="$dir/quillnest-configure-options"
if [ ! -f "$dir/build.ninja" ] || [ "$(cat "$settings" 2>/dev/null)" != "${options[*]}" ]; then
  rm -f "$settings"
  cmake -S . -B "$dir" "${options[@]}"
  printf '%s' "${options[*]}" >"$settings"
fi
cmake --build "$dir"
