#!/usr/bin/env bash
# Installs a Debian package of C# sources (the language examples of swig),
# so that bench_highlight's corpus, taken from installed Debian packages,
# holds C#, which the machine's other packages bring little or none of.
# Only the benchmark needs it.
set -euo pipefail
if ! dpkg-query -W -f='${Status}\n' swig4.0-examples 2>/dev/null | grep -q ' installed$'; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends swig4.0-examples
fi
