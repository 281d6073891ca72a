# Shared by scripts/test and scripts/run: installs the Debian packages the
# build needs, then configures and builds. Source it; it sets ROOT.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# Everything the build, the tests and the demo use, from Debian 12.
PACKAGES=(
  cmake make g++ pkg-config
  libsdl2-dev libx11-dev libxrandr-dev libxtst-dev libxcomposite-dev
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri
  libjpeg62-turbo-dev
  libgtest-dev libbenchmark-dev
  xvfb xauth
  # X core fonts: without them SDL's X11 message box cannot load a font and
  # shows nothing (xvfb brings none with --no-install-recommends).
  xfonts-base
)

# install_packages [PACKAGE...]: those given, or PACKAGES.
install_packages() {
  local wanted=("$@") missing=()
  [ ${#wanted[@]} -gt 0 ] || wanted=("${PACKAGES[@]}")
  for p in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "Missing Debian packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
}

# build DIR [cmake options...]
build() {
  local dir=$1; shift
  local werror=OFF
  [ "${CI:-}" = true ] && werror=ON
  cmake -S "$ROOT" -B "$dir" -DQUELVARN_WERROR=$werror "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}

# The screenshot tool's PNG writer (scripts/run without a display).
PACKAGES+=(zlib1g-dev)

# scripts/bench-frames ends each run with a real Escape key.
PACKAGES+=(xdotool)

# The leak check of the headless trace (the suite and scripts/soak).
PACKAGES+=(valgrind)

# Xorg with the dummy driver: the one server on which Enter really switches
# the display mode (the suite starts one of its own).
PACKAGES+=(xserver-xorg-core xserver-xorg-video-dummy)

# The Windows build (scripts/test --windows, scripts/package-windows): the
# cross compiler, Wine to run what it builds, dpkg-source for apt-get source,
# GoogleTest's sources, the X server the tests run on, and zip for the
# package.
WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix
  # zlib for the image generator's PNG icons.
  libz-mingw-w64-dev
  wine wine64
  dpkg-dev
  googletest
  xvfb xauth
  zip unzip
)
