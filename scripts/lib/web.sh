# The web build: the packages it needs, libjpeg-turbo and libglu from
# Debian's own source packages cross-built with emscripten into
# build-web/deps/, then the program itself into build-web/. Source it after
# common.sh.

WEB_BUILD=$ROOT/build-web
WEB_DEPS=$WEB_BUILD/deps
WEB_PREFIX=$WEB_DEPS/prefix
WEB_TOOLCHAIN=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
# libglu is not part of emscripten; libjpeg-turbo is the Linux build's, so
# that the page decodes the images to the desktop's texels.
GLU_SOURCE_PACKAGE=libglu

# emscripten compiles and links; node runs its tools and the build's own
# programs; Chromium runs the page; dpkg-dev gives apt-get source; zip
# packs the page.
WEB_PACKAGES=(emscripten nodejs chromium dpkg-dev zip unzip)

install_web_packages() {
  install_packages "${WEB_PACKAGES[@]}"
  # Debian's nodejs 18 comes without npm, which is a package of its own;
  # another nodejs package (such as nodesource's) may bundle npm, and then
  # Debian's npm conflicts with it.
  command -v npm >/dev/null 2>&1 || install_packages npm
  web_node_environment
}

# emscripten runs its JavaScript tools with the node its configuration
# names, or EM_NODE_JS. It is pinned to the nodejs package's own node, so
# that a newer node found first on PATH is not used by accident. Debian's
# emscripten takes acorn from Debian's node-acorn, in /usr/share/nodejs,
# which only Debian's own node searches by itself.
web_node_environment() {
  WEB_NODE=$(dpkg-query -L nodejs 2>/dev/null | grep -m1 -E '^/usr/bin/node(js)?$' || true)
  [ -n "$WEB_NODE" ] || WEB_NODE=$(command -v node)
  export EM_NODE_JS=$WEB_NODE
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
}

# cmake options of every configure with the emscripten toolchain, whose
# checks of type sizes run small programs with the emulator. emcmake would
# make it node --experimental-wasm-threads, which node 20 refuses; nothing
# here uses threads. And emscripten 3.1.6's programs load their module with
# fetch wherever there is one, which node has from 18 on, and which cannot
# read a file: they end with an error at once. Without it they read the
# file. A failed check records nonsense (sizeof(size_t) = 7) and the build
# breaks far away, so both are settled here.
web_cmake_options() {
  printf '%s\n' -DCMAKE_TOOLCHAIN_FILE="$WEB_TOOLCHAIN" \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=$WEB_NODE;--no-experimental-fetch"
}

# web_source PACKAGE [VERSION]: the source package unpacked in deps/src/,
# its directory on stdout. Only the upstream tarball is needed: Debian's
# patches concern its own packaging, and where the mirror lacks them
# (apt-get source then stops before unpacking) the tarball is unpacked
# after its checksum has been compared with the one the .dsc gives.
web_source() {
  local package=$1 version=${2:-}
  ensure_deb_src "$package" >&2
  local dir=$WEB_DEPS/src/$package
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" && apt-get source -qq --only-source "$package${version:+=$version}" >/dev/null 2>&1) || true
  local tree
  tree=$(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n1)
  if [ -z "$tree" ]; then
    local dsc orig sum
    dsc=$(find "$dir" -maxdepth 1 -name '*.dsc' | head -n1)
    orig=$(find "$dir" -maxdepth 1 -name '*.orig.tar.*' | head -n1)
    if [ -z "$dsc" ] || [ -z "$orig" ]; then
      echo "scripts: apt-get source gave no $package tree" >&2
      exit 1
    fi
    sum=$(awk -v f="$(basename "$orig")" '/^Checksums-Sha256:/ {s = 1; next} /^[^ ]/ {s = 0} s && $3 == f {print $1}' "$dsc")
    if [ -z "$sum" ] || ! echo "$sum  $orig" | sha256sum -c --quiet - >/dev/null; then
      echo "scripts: $(basename "$orig") does not match its checksum in $(basename "$dsc")" >&2
      exit 1
    fi
    tar -xf "$orig" -C "$dir"
    tree=$(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n1)
  fi
  echo "$tree"
}

# libjpeg-turbo: the Debian version of the Linux build's package, C code
# only (the SIMD code is x86's), static.
build_web_jpeg() {
  if [ -f "$WEB_PREFIX/lib/libjpeg.a" ]; then return 0; fi
  local version src
  version=$(dpkg-query -W -f='${source:Version}' libjpeg62-turbo-dev 2>/dev/null || true)
  src=$(web_source libjpeg-turbo "$version")
  local options
  mapfile -t options < <(web_cmake_options)
  cmake -S "$src" -B "$WEB_DEPS/jpeg-build" "${options[@]}" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WEB_PREFIX" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF >/dev/null
  cmake --build "$WEB_DEPS/jpeg-build" -j "$(nproc)" >/dev/null
  cmake --install "$WEB_DEPS/jpeg-build" >/dev/null
}

# libglu: its sources as its own build lists them, compiled with emcc into
# a static library beside its header. Only the quadrics and the projection
# are linked into the program; the rest stays in the archive.
build_web_glu() {
  if [ -f "$WEB_PREFIX/lib/libGLU.a" ]; then return 0; fi
  local src
  src=$(web_source "$GLU_SOURCE_PACKAGE")
  local objects=$WEB_DEPS/glu-build
  rm -rf "$objects" && mkdir -p "$objects" "$WEB_PREFIX/lib" "$WEB_PREFIX/include/GL"
  local files
  mapfile -t files < <(grep -oE "'[^']+\.(c|cc)'" "$src/src/meson.build" | tr -d "'")
  if [ ${#files[@]} -eq 0 ]; then
    echo "scripts: no source list in $GLU_SOURCE_PACKAGE's src/meson.build" >&2
    exit 1
  fi
  local flags=(-O2 -DLIBRARYBUILD -I"$src/include" -I"$src/src/include"
               -I"$src/src/libnurbs/internals" -I"$src/src/libnurbs/interface"
               -I"$src/src/libnurbs/nurbtess" -w)
  local f compiler
  for f in "${files[@]}"; do
    case $f in *.cc) compiler=em++ ;; *) compiler=emcc ;; esac
    "$compiler" "${flags[@]}" -c "$src/src/$f" -o "$objects/${f//\//_}.o"
  done
  emar rcs "$WEB_PREFIX/lib/libGLU.a.part" "$objects"/*.o
  mv "$WEB_PREFIX/lib/libGLU.a.part" "$WEB_PREFIX/lib/libGLU.a"
  cp "$src/include/GL/glu.h" "$WEB_PREFIX/include/GL/glu.h"
}

# build_web [cmake options...]: the dependencies, then the program.
build_web() {
  build_web_jpeg
  build_web_glu
  local werror=OFF
  [ "${CI:-}" = true ] && werror=ON
  local options
  mapfile -t options < <(web_cmake_options)
  # The emscripten toolchain searches only its own system's paths; the
  # views' font header is the build machine's (libstb-dev).
  local stb
  stb=$(dpkg-query -L libstb-dev 2>/dev/null | grep -m1 '/stb_easy_font\.h$' || true)
  cmake -S "$ROOT" -B "$WEB_BUILD" "${options[@]}" \
    ${stb:+-DSTB_EASY_FONT_DIR="$(dirname "$stb")"} \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$WEB_PREFIX" -DCMAKE_FIND_ROOT_PATH="$WEB_PREFIX" \
    -DQUELVARN_WERROR=$werror -DQUELVARN_TESTS=OFF -DQUELVARN_BENCH=OFF "$@" >/dev/null
  cmake --build "$WEB_BUILD" -j "$(nproc)"
}

# The web suite's npm packages (puppeteer-core, which drives the system's
# Chromium), as tests/web/package-lock.json locks them, in
# build-web/web-tests/. Node reads only its own certificate store, so npm is
# given the system's: a network that re-signs HTTPS with a local authority
# in that store works too.
install_web_test_packages() {
  local dir=$WEB_BUILD/web-tests
  mkdir -p "$dir"
  if [ -d "$dir/node_modules" ] && cmp -s "$ROOT/tests/web/package-lock.json" "$dir/package-lock.json"; then
    return 0
  fi
  cp "$ROOT/tests/web/package.json" "$ROOT/tests/web/package-lock.json" "$dir/"
  local cafile=()
  [ -f /etc/ssl/certs/ca-certificates.crt ] && cafile=(--cafile /etc/ssl/certs/ca-certificates.crt)
  (cd "$dir" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci "${cafile[@]}" --no-audit --no-fund --loglevel=error)
}

# The web suite: each tests/web/*.test.js in a node of its own, one after
# another (each starts its own Chromium).
run_web_tests() {
  export NODE_PATH=$WEB_BUILD/web-tests/node_modules
  export QUELVARN_WEB_BUILD=$WEB_BUILD QUELVARN_LINUX_BUILD=$ROOT/build
  QUELVARN_CHROMIUM=$(command -v chromium)
  export QUELVARN_CHROMIUM
  local failed=() test
  for test in "$ROOT"/tests/web/*.test.js; do
    echo "== $(basename "$test")"
    "$WEB_NODE" --test "$test" || failed+=("$(basename "$test")")
  done
  if [ ${#failed[@]} -gt 0 ]; then
    echo "Web tests failed: ${failed[*]}" >&2
    return 1
  fi
  echo "Web tests passed."
}
