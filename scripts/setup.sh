#!/usr/bin/env bash
# Installs everything the build and the tests need. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/node.sh
use_project_node

DEBIAN_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev googletest
  nlohmann-json3-dev libbrotli-dev libssl-dev zlib1g-dev libicu-dev
  libcmark-gfm-dev libcmark-gfm-extensions-dev libmd4c-dev libmd4c-html0-dev libonig-dev libgumbo-dev libpoppler-cpp-dev
  libzip-dev libxml2-dev libreoffice-core-nogui libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver
  libcurl4-openssl-dev libsecret-1-dev gnome-keyring
  xvfb xauth xdotool xclip dbus dbus-x11 at-spi2-core fonts-noto-cjk fonts-arphic-ukai fonts-wqy-microhei imagemagick
)
node_plan=$(node_setup_plan)
[ "$node_plan" != debian ] || DEBIAN_PACKAGES+=(nodejs npm)

# One query for them all: a run with everything installed stays quick.
declare -A installed=()
while read -r p status; do
  [ "$status" != "install ok installed" ] || installed[$p]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${DEBIAN_PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${DEBIAN_PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Runs a command in an npm project unless its lock file is older than the
# last run there.
once_per_lock() {
  local dir=$1 stamp="$1/node_modules/.setup-stamp"
  shift
  if [ ! -f "$stamp" ] || [ "$dir/package-lock.json" -nt "$stamp" ]; then
    (cd "$dir" && "$@")
    touch "$stamp"
  fi
}

if [ "$node_plan" != machine ] || [ -d "$QUILLNEST_NODE_TOOLS/node_modules" ]; then
  once_per_lock "$QUILLNEST_NODE_TOOLS" install_project_node
  use_project_node
  if ! node_version_usable "$(node --version)"; then
    echo "setup: $QUILLNEST_NODE_TOOLS gave no usable Node.js" >&2
    exit 1
  fi
fi

# Every npm project of the repository: the front-end, build tools, test drivers.
for lock in $(find . \( -name node_modules -o -path "./build*" -o -path ./.git -o -path ./tools/node \) -prune -o -name package-lock.json -print); do
  once_per_lock "$(dirname "$lock")" npm ci --no-audit --no-fund --loglevel=error
done
