#!/usr/bin/env bash
# Installs everything the build and the tests need. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

DEBIAN_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev googletest
  nlohmann-json3-dev libbrotli-dev libssl-dev zlib1g-dev libicu-dev
  libcmark-gfm-dev libcmark-gfm-extensions-dev libmd4c-dev libmd4c-html0-dev libonig-dev libgumbo-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver
  xvfb xauth xdotool dbus dbus-x11 at-spi2-core fonts-noto-cjk fonts-arphic-ukai fonts-wqy-microhei imagemagick
)
# The machine's Node.js (20 or newer) is used when present; Debian's is the fallback.
command -v node >/dev/null || DEBIAN_PACKAGES+=(nodejs npm)

missing=()
for p in "${DEBIAN_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Every npm project of the repository: the front-end, build tools, test drivers.
for lock in $(find . -name package-lock.json -not -path "*/node_modules/*" -not -path "./build*"); do
  dir=$(dirname "$lock")
  stamp="$dir/node_modules/.setup-stamp"
  if [ ! -f "$stamp" ] || [ "$lock" -nt "$stamp" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
    touch "$stamp"
  fi
done
