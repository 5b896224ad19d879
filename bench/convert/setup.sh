#!/usr/bin/env bash
# Installs pandoc, which bench_convert measures the Word reader against.
# LibreOffice, its other baseline, comes with scripts/setup.sh.
set -euo pipefail
if ! command -v pandoc >/dev/null; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends pandoc
fi
