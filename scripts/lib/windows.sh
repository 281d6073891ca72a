# The Windows cross build: the packages it needs, libjpeg-turbo from Debian's
# own source package and GoogleTest from Debian's sources, both built with the
# mingw-w64 toolchain into build-windows/deps/. Source it after common.sh.

WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix
  wine wine64
  # apt-get source unpacks with dpkg-source.
  dpkg-dev
  # GoogleTest's sources in /usr/src/googletest.
  googletest
  xvfb xauth
)
WINDOWS_BUILD=$ROOT/build-windows
WINDOWS_DEPS=$WINDOWS_BUILD/deps
WINDOWS_PREFIX=$WINDOWS_DEPS/prefix
WINDOWS_TOOLCHAIN=$ROOT/cmake/mingw-w64.cmake
# The same libjpeg-turbo as the Linux build's libjpeg62-turbo-dev, so that
# both systems decode the same bits and number errors alike.
JPEG_SOURCE_PACKAGE=libjpeg-turbo

install_windows_packages() {
  PACKAGES=("${WINDOWS_PACKAGES[@]}")
  install_packages
}

# A deb-src entry for the mirror this machine's apt already uses, so that
# apt-get source finds the package. As root it is written once; otherwise the
# commands are printed and the script stops.
ensure_deb_src() {
  if apt-get source --print-uris -qq "$JPEG_SOURCE_PACKAGE" >/dev/null 2>&1; then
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
    echo "The Windows build needs Debian's source of $JPEG_SOURCE_PACKAGE. As root, run:" >&2
    echo "  printf '%s\n' '${entry//$'\n'/\\n}' > $list" >&2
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

# libjpeg-turbo: the Debian version of the Linux build's package, unpacked
# with Debian's patches into deps/, built static with the cross toolchain.
build_windows_jpeg() {
  if [ -f "$WINDOWS_PREFIX/lib/libjpeg.a" ]; then return 0; fi
  ensure_deb_src
  local version
  version=$(dpkg-query -W -f='${source:Version}' libjpeg62-turbo-dev 2>/dev/null || true)
  mkdir -p "$WINDOWS_DEPS/src"
  (cd "$WINDOWS_DEPS/src" && rm -rf libjpeg-turbo-* &&
    apt-get source -qq --only-source "$JPEG_SOURCE_PACKAGE${version:+=$version}" >/dev/null)
  local src
  src=$(find "$WINDOWS_DEPS/src" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n1)
  [ -n "$src" ] || { echo "scripts: apt-get source gave no libjpeg-turbo tree" >&2; exit 1; }
  # The SIMD code needs nasm; libjpeg-turbo's C code decodes the same bits.
  cmake -S "$src" -B "$WINDOWS_DEPS/jpeg-build" -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WINDOWS_PREFIX" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF \
    -DCMAKE_POLICY_DEFAULT_CMP0091=NEW >/dev/null
  cmake --build "$WINDOWS_DEPS/jpeg-build" -j "$(nproc)" >/dev/null
  cmake --install "$WINDOWS_DEPS/jpeg-build" >/dev/null
}

# GoogleTest from Debian's sources, with the same toolchain.
build_windows_gtest() {
  if [ -f "$WINDOWS_PREFIX/lib/libgtest.a" ]; then return 0; fi
  cmake -S /usr/src/googletest -B "$WINDOWS_DEPS/gtest-build" -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WINDOWS_PREFIX" -DBUILD_GMOCK=OFF \
    -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$WINDOWS_DEPS/gtest-build" -j "$(nproc)" >/dev/null
  cmake --install "$WINDOWS_DEPS/gtest-build" >/dev/null
}

# build_windows [cmake options...]: the dependencies, then the program.
build_windows() {
  build_windows_jpeg
  build_windows_gtest
  local werror=OFF
  [ "${CI:-}" = true ] && werror=ON
  cmake -S "$ROOT" -B "$WINDOWS_BUILD" -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_TOOLCHAIN" \
    -DCMAKE_PREFIX_PATH="$WINDOWS_PREFIX" -DCMAKE_FIND_ROOT_PATH="$WINDOWS_PREFIX" \
    -DQUELVARN_WERROR=$werror -DQUELVARN_BENCH=OFF "$@" >/dev/null
  cmake --build "$WINDOWS_BUILD" -j "$(nproc)"
}
