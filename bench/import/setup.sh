#!/usr/bin/env bash
# Installs the two programs bench_import measures against: pandoc (HTML to
# GFM) and pdftotext. Only the benchmark needs them; the tests do not.
set -euo pipefail
missing=()
command -v pandoc >/dev/null || missing+=(pandoc)
command -v pdftotext >/dev/null || missing+=(poppler-utils)
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
