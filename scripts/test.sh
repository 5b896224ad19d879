#!/usr/bin/env bash
# Sets up the machine, builds the program with its tests and benchmarks into
# build-test/ and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/node.sh
use_project_node
bash scripts/build.sh test
bash tests/scripts/no_change_build.sh test
ctest --test-dir build-test --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
