#!/usr/bin/env bash
# The setup script's choice of Node.js, over fake `node --version` answers.
set -uo pipefail
source "$(dirname "$0")/../../scripts/node.sh"

fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT

# plan_for <node's answer, or "none"> <npm: yes or no>
plan_for() {
  rm -f "$fake"/*
  if [ "$1" != none ]; then
    printf '#!/bin/sh\necho "%s"\n' "$1" >"$fake/node"
    chmod +x "$fake/node"
  fi
  if [ "$2" = yes ]; then
    printf '#!/bin/sh\n' >"$fake/npm"
    chmod +x "$fake/npm"
  fi
  PATH=$fake node_setup_plan
}

passed=0 failed=0
while read -r answer npm expected; do
  got=$(plan_for "$answer" "$npm")
  if [ "$got" = "$expected" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: node answering $answer, npm $npm: $got, expected $expected"
  fi
done <<'CASES'
v20.19.0 no machine
v20.20.2 yes machine
v22.12.0 no machine
v24.24.0 no machine
v100.0.0 no machine
v18.19.0 yes project
v20.18.1 yes project
v21.7.3 yes project
v22.11.0 yes project
v8.9.4 yes project
v18.19.0 no debian
none yes project
none no debian
20.19.0 yes project
v20.19 yes project
garbage no debian
CASES

echo "node_setup_plan: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
