# Shared by scripts/test and scripts/run: installs the Debian packages the
# build needs, then configures and builds. Source it; it sets ROOT.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# What building and running the demo needs, from Debian 12.
DEMO_PACKAGES=(
  cmake make g++ pkg-config
  libsdl2-dev libx11-dev libxrandr-dev
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri
  libjpeg62-turbo-dev
  # The PNG writer of the build's icon.
  zlib1g-dev
  # stb_easy_font, the views' text.
  libstb-dev
  # X core fonts: without them SDL's X11 message box cannot load a font and
  # shows nothing (xvfb brings none with --no-install-recommends).
  xfonts-base
)

# scripts/run without a display: the demo on a private Xvfb, and the
# screenshot tool that saves its last frame.
SCREENSHOT_PACKAGES=(xvfb xauth libxtst-dev libxcomposite-dev)

# Everything the build, the tests and the demo use.
PACKAGES=(
  "${DEMO_PACKAGES[@]}"
  "${SCREENSHOT_PACKAGES[@]}"
  libgtest-dev libbenchmark-dev
)

# install_packages [PACKAGE...]: those given, or PACKAGES. apt-get's output
# goes to a log file; the terminal gets a few lines, and the log's end when
# it fails.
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
    mkdir -p "$ROOT/build"
    local log="$ROOT/build/apt-get.log"
    echo "Installing ${#missing[@]} Debian packages: ${missing[*]}"
    echo "(apt-get's whole output: $log)"
    export DEBIAN_FRONTEND=noninteractive
    if ! { apt-get update -o DPkg::Lock::Timeout=600 &&
           apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}"; } \
         >"$log" 2>&1; then
      tail -n 20 "$log" >&2
      echo "apt-get failed; its whole output is in $log" >&2
      exit 1
    fi
    echo "Installed: $(grep -c '^Setting up ' "$log") packages set up."
  else
    echo "Missing Debian packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
}

# build DIR [cmake options...]: everything, or with BUILD_TARGETS set
# (names separated by spaces) only those targets.
build() {
  local dir=$1; shift
  local werror=OFF targets=()
  [ "${CI:-}" = true ] && werror=ON
  # shellcheck disable=SC2206  # the names are split on purpose
  [ -n "${BUILD_TARGETS:-}" ] && targets=(--target $BUILD_TARGETS)
  cmake -S "$ROOT" -B "$dir" -DQUELVARN_WERROR=$werror "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
}

# start_private_xvfb DIR: an Xvfb of its own in the background, its pid in
# xvfb_pid (for the caller to stop), its log in DIR; exports DISPLAY once
# it accepts connections. -displayfd: the server picks a free display number
# and writes it then.
start_private_xvfb() {
  local work=$1
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    grep -q . "$work/display" 2>/dev/null && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q . "$work/display" 2>/dev/null; then
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$(head -n1 "$work/display")"
}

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

# ensure_deb_src PACKAGE: a deb-src entry for the mirror this machine's apt
# already uses, so that apt-get source finds the package (the cross builds
# take their dependencies from Debian's source packages). As root it is
# written once; otherwise the commands are printed and the script stops.
ensure_deb_src() {
  local package=$1
  if apt-get source --print-uris -qq "$package" >/dev/null 2>&1; then
    return 0
  fi
  local list=/etc/apt/sources.list.d/quelvarn-deb-src.sources
  local uri suite
  uri=$(deb_mirror_uri)
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  if [ -z "$uri" ] || [ -z "$suite" ]; then
    echo "scripts: cannot tell which Debian mirror apt uses; add a deb-src entry by hand" >&2
    exit 1
  fi
  local entry
  entry=$(printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$uri" "$suite")
  if [ "$(id -u)" -ne 0 ]; then
    echo "The cross builds need Debian's source of $package. As root, run:" >&2
    echo "  printf '${entry//$'\n'/\\n}\n' > $list" >&2
    echo "  apt-get update" >&2
    exit 1
  fi
  echo "Adding $list for $uri"
  printf '%s\n' "$entry" >"$list"
  apt-get update -qq -o DPkg::Lock::Timeout=600
}

# The first main-archive URI of apt's sources, in either file format.
deb_mirror_uri() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN{RS=""} $0 ~ /Types:[^\n]*deb/ && $0 !~ /security/ {
           for (i = 1; i <= NF; i++) if ($i == "URIs:") {print $(i+1); exit}
         }' "$f" | head -n1 | grep . && return 0
  done
  if [ -f /etc/apt/sources.list ]; then
    awk '$1 == "deb" && $0 !~ /security/ {for (i = 2; i <= NF; i++) if ($i ~ /:\/\//) {print $i; exit}}' \
      /etc/apt/sources.list | head -n1 | grep . && return 0
  fi
  return 1
}
