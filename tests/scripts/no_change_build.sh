#!/usr/bin/env bash
# A build with nothing changed does nothing. Builds the given kind of build
# (default: test) up to date, gives front-end inputs new time stamps without
# changing them, and builds again twice: the first of these may only compare
# the front-end's inputs, the second may run nothing at all.
set -euo pipefail
cd "$(dirname "$0")/../.."
kind=${1:-test}
dir=${QUILLNEST_BUILD_DIR:-$([ "$kind" = test ] && echo build-test || echo build)}
log=$(mktemp)
trap 'rm -f "$log"' EXIT

build() {
  bash scripts/build.sh "$kind" >"$log" 2>&1 || { cat "$log"; exit 1; }
}

# The steps a build ran, as ninja names them, but its check of globbed folders.
steps_of_build() {
  build
  grep -E '^\[[0-9]+/[0-9]+\] ' "$log" | grep -v 'Re-checking globbed directories' || true
}

passed=0 failed=0
check() {
  if [ -z "$2" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL: %s\n%s\n' "$1" "$2"
  fi
}

build
dist_before=$(stat -c %Y "$dir/frontend/dist/index.html")
touch -c frontend/index.html frontend/vite.config.ts
check "touched front-end inputs rebuilt something" \
  "$(steps_of_build | grep -v 'Building the front-end into .* if its inputs changed' || true)"
check "touched front-end inputs rewrote the dist" \
  "$([ "$(stat -c %Y "$dir/frontend/dist/index.html")" = "$dist_before" ] || echo "$dir/frontend/dist/index.html")"
check "a second build with nothing changed ran steps" "$(steps_of_build)"
check "a second build with nothing changed found work" "$(grep -q 'ninja: no work to do' "$log" || cat "$log")"

echo "no_change_build: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
