# Node.js for the front-end build; sourced by the other scripts. Vite needs
# 20.19 or newer within 20, or 22.12 and newer. When the machine has no such
# Node.js, setup installs one from the npm registry into tools/node/ (`npm ci`
# of its lock file, which holds every package's digest), and the scripts put
# its bin/ first on PATH.

QUILLNEST_NODE_TOOLS="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tools/node"

# Whether a `node --version` answer names a version the front-end build runs on.
node_version_usable() {
  [[ $1 =~ ^v([0-9]+)\.([0-9]+)\.[0-9]+$ ]] || return 1
  local major=$((10#${BASH_REMATCH[1]})) minor=$((10#${BASH_REMATCH[2]}))
  ((major == 20 && minor >= 19 || major == 22 && minor >= 12 || major > 22))
}

# What setup does for Node.js, from the node and npm on PATH:
#   machine  the machine's Node.js will do
#   project  install the project's own with the machine's npm
#   debian   install Debian's nodejs and npm first, then the project's own
node_setup_plan() {
  local version
  if version=$(node --version 2>/dev/null) && node_version_usable "$version"; then
    echo machine
  elif command -v npm >/dev/null; then
    echo project
  else
    echo debian
  fi
}

# Installs the project's own Node.js and npm, in tools/node/, with the npm on
# PATH but the project's own (which would be replacing itself).
install_project_node() {
  local bin="$QUILLNEST_NODE_TOOLS/bin"
  (PATH=${PATH//"$bin:"/} && cd "$QUILLNEST_NODE_TOOLS" && npm ci --no-audit --no-fund --loglevel=error)
  mkdir -p "$bin"
  # npm links no `node` command for the binary package, so bin/ holds the links.
  (cd "$bin" && ln -sfn ../node_modules/node-linux-*/bin/node node &&
    ln -sfn ../node_modules/npm/bin/npm-cli.js npm && ln -sfn ../node_modules/npm/bin/npx-cli.js npx)
}

# Puts the project's own Node.js first on PATH, once setup has installed it.
use_project_node() {
  local bin="$QUILLNEST_NODE_TOOLS/bin"
  [ -x "$bin/node" ] || return 0
  case ":$PATH:" in
    *":$bin:"*) ;;
    *) export PATH="$bin:$PATH" ;;
  esac
}
