# The Windows cross build: the packages it needs, libjpeg-turbo from Debian's
# own source package and GoogleTest from Debian's sources, both built with the
# mingw-w64 toolchain into build-windows/deps/. Source it after common.sh.

WINDOWS_BUILD=$ROOT/build-windows
WINDOWS_DEPS=$WINDOWS_BUILD/deps
WINDOWS_PREFIX=$WINDOWS_DEPS/prefix
WINDOWS_TOOLCHAIN=$ROOT/cmake/mingw-w64.cmake
# The same libjpeg-turbo as the Linux build's libjpeg62-turbo-dev, so that
# both systems decode the same bits and number errors alike.
JPEG_SOURCE_PACKAGE=libjpeg-turbo

install_windows_packages() { install_packages "${WINDOWS_PACKAGES[@]}"; }

# libjpeg-turbo: the Debian version of the Linux build's package, unpacked
# with Debian's patches into deps/, built static with the cross toolchain.
build_windows_jpeg() {
  if [ -f "$WINDOWS_PREFIX/lib/libjpeg.a" ]; then return 0; fi
  ensure_deb_src "$JPEG_SOURCE_PACKAGE"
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

# A private Xvfb and a Wine prefix of the build's own, for building (the
# images are made by a Windows program) and testing. The prefix's server is
# kept running, so that the test programs' own servers can come and go.
# Wine's desktop is not kept: Wine closes it a second after its last program
# has ended, and the next program starts its owner (explorer.exe) anew on
# its own DISPLAY, which is what the window tests want (a program whose
# desktop's owner lives on another display can miss its loss of the
# keyboard). stop_wine_session ends both.
WINE_XVFB_PID=""
start_wine_session() {
  export WINEPREFIX=$WINDOWS_BUILD/wine-prefix WINEDEBUG=-all
  # No Mono or Gecko: nothing here needs them, and their installers would ask.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  # Wine turns Unix file names into Windows ones by the locale's character
  # set: in the C locale a folder named with non-ASCII letters cannot be
  # opened. C.UTF-8 is in every Debian system.
  case "${LC_ALL:-${LC_CTYPE:-${LANG:-}}}" in
    *.UTF-8|*.utf8) ;;
    *) export LC_ALL=C.UTF-8 ;;
  esac
  mkdir -p "$WINDOWS_BUILD"
  local display_file
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$display_file" 2>/dev/null &
  WINE_XVFB_PID=$!
  local _
  for _ in $(seq 100); do
    grep -q . "$display_file" && break
    kill -0 "$WINE_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q . "$display_file"; then
    echo "scripts: Xvfb did not start" >&2
    rm -f "$display_file"
    exit 1
  fi
  export DISPLAY=":$(head -n1 "$display_file")"
  rm -f "$display_file"
  if [ ! -d "$WINEPREFIX" ]; then
    echo "Making the Wine prefix $WINEPREFIX (once)"
    wineboot -i >/dev/null 2>&1
    wineserver -w  # until the prefix's first server has ended
  fi
  wineserver -p
  wine cmd /c exit >/dev/null 2>&1
}

stop_wine_session() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
  [ -n "$WINE_XVFB_PID" ] && kill "$WINE_XVFB_PID" 2>/dev/null || true
  WINE_XVFB_PID=""
}
