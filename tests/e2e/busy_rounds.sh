#!/bin/bash
# The tests of keys, saves and closing on a machine made busy on purpose:
# the program pinned to CORES, two busy loops a core pinned beside it for
# each test, more rounds than in CI. Run from a build's test environment
# (QUILLNEST_BINARY and the rest, as tests/CMakeLists.txt sets them for e2e):
#   bash tests/e2e/busy_rounds.sh [CORES] [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")"
export QUILLNEST_E2E_BUSY="${1:-0-1}"
export QUILLNEST_E2E_ROUNDS="${2:-4}"
exec node --test keys.test.mjs
