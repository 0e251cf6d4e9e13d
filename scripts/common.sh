# Shared by scripts/run and scripts/test: installs what is missing on Debian and builds.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-private-dev qt6-svg-dev qt6-translations-l10n
          libsqlite3-dev libssl-dev fonts-dejavu-core ccache libpq-dev qtkeychain-qt6-dev)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  step "Installing the missing packages: ${missing[*]}"
  step "  reading the package lists (apt-get update)"
  $sudo apt-get update -qq
  step "  downloading and installing ${#missing[@]} package(s)"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Extra arguments for the configure step of build().
KAVORU_CMAKE_ARGS=()

# A line saying what the script is doing now.
step() { echo "==> $*"; }

# build DIR TYPE [TARGET...]: configures DIR and builds the named targets, or everything.
build() {
  local dir="$1" type="$2"
  shift 2
  export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
  export CCACHE_BASEDIR="$ROOT"
  step "Configuring a $type build in ${dir#"$ROOT"/}"
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${KAVORU_CMAKE_ARGS[@]}" >/dev/null
  local targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  step "Building ${*:-everything} on $(nproc) core(s) (the first build takes several minutes)"
  cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"
}
