#!/usr/bin/env bash
# Installs everything the editor and its tests need on a Debian 12 machine, as root.
# Idempotent: Debian packages are installed once, SDL3, Dear ImGui and assimp are built from
# Debian source packages into a version-stamped cache outside the work tree, and the
# three.js files and the glTF validator come from npm into the same cache.
# Every machine gets the versions below, the ones the project is tested with. Only when a pinned
# source package can no longer be downloaded is the newest downloadable one of its range taken,
# with one line saying so. To move to a newer version on purpose, change it here and run the
# tests; a cache stamped with another version is rebuilt.
set -euo pipefail

KIVO_DEPS="${KIVO_DEPS:-/var/cache/kivo-deps}"
SDL_VERSION=3.2.10+ds-1; SDL_MIN=3.2; SDL_MAX=3.5
IMGUI_VERSION=1.92.2b+ds-1; IMGUI_MIN=1.92; IMGUI_MAX=1.93
ASSIMP_VERSION=6.0.5+ds-1; ASSIMP_MIN=5.2; ASSIMP_MAX=7
THREE_VERSION=0.170.0
VALIDATOR_VERSION=2.0.0-dev.3.10
PLAYWRIGHT_VERSION=1.64.1
mkdir -p "$KIVO_DEPS"
log() { echo "[setup] $*"; }

APT_PACKAGES=(build-essential cmake pkg-config git ca-certificates dpkg-dev
  nlohmann-json3-dev libglm-dev libstb-dev libassimp-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  xvfb xauth xdotool libgl1-mesa-dri libglx-mesa0 libgl-dev libegl-dev
  libx11-dev libxext-dev libxcursor-dev libxi-dev libxfixes-dev libxrandr-dev libxss-dev libdbus-1-dev
  rapidjson-dev libpugixml-dev libutfcpp-dev libdraco-dev libminizip-dev
  nodejs npm chromium xdg-utils locales nginx-light wrk
  shared-mime-info desktop-file-utils libglib2.0-bin)

install_apt() {
  local missing=()
  for p in "${APT_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  # node/npm may come from outside Debian's packages on some machines; accept a working binary.
  if command -v node >/dev/null && command -v npm >/dev/null; then
    missing=("${missing[@]/nodejs}"); missing=("${missing[@]/npm}")
  fi
  local want=(); for p in "${missing[@]}"; do [ -n "$p" ] && want+=("$p"); done
  [ ${#want[@]} -eq 0 ] && return 0
  log "installing Debian packages: ${want[*]}"
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${want[@]}"
}

# The archive URI this machine already uses for bookworm, so no host is named here.
archive_uri() {
  local uri=""
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    uri=$(awk '/^URIs:/ && $2 !~ /security/ {print $2; exit}' "$f")
    [ -n "$uri" ] && break
  done
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1=="deb" && $0 ~ /bookworm/ && $0 !~ /security/ {for(i=2;i<=NF;i++) if ($i ~ /^[a-z]+:\/\//) {print $i; exit}}' /etc/apt/sources.list)
  fi
  [ -n "$uri" ] || { echo "no Debian archive found in the apt configuration" >&2; exit 1; }
  echo "$uri"
}

SRC_STATE="$KIVO_DEPS/apt-src"
APT_SRC_OPTS=()
apt_src() {
  apt-get -q "${APT_SRC_OPTS[@]}" -o APT::Sandbox::User=root "$@"
}
apt_src_cache() {
  apt-cache "${APT_SRC_OPTS[@]}" "$@"
}
src_lists_ready=0
prepare_source_lists() {
  [ $src_lists_ready -eq 1 ] && return 0
  local uri; uri=$(archive_uri)
  APT_SRC_OPTS=(-o Dir::Etc::sourcelist="$SRC_STATE/sources.list" -o Dir::Etc::sourceparts=-
    -o Dir::State::Lists="$SRC_STATE/lists" -o Dir::Cache="$SRC_STATE/cache")
  mkdir -p "$SRC_STATE/lists/partial" "$SRC_STATE/cache/archives/partial"
  printf 'deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] %s trixie main\ndeb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] %s sid main\n' "$uri" "$uri" > "$SRC_STATE/sources.list"
  apt_src update >/dev/null
  src_lists_ready=1
}

# Newest source version of a package within [min, max), newest first.
source_versions() {
  local pkg=$1 min=$2 max=$3
  apt_src_cache showsrc "$pkg" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -u | while read -r v; do
    if dpkg --compare-versions "$v" ge "$min" && dpkg --compare-versions "$v" lt "$max"; then echo "$v"; fi
  done | sort -r -V
}

# Downloads and unpacks one source version into $2.work/src.
fetch_source_version() {
  local pkg=$1 dest=$2 v=$3
  rm -rf "$dest.work" && mkdir -p "$dest.work"
  (cd "$dest.work" && apt_src source --download-only "$pkg=$v" >/dev/null 2>&1 &&
    dpkg-source -x --no-check ./*.dsc src >/dev/null 2>&1)
}

# Downloads and unpacks the pinned version $3 into $2.work/src or, when that can no longer be
# downloaded, the newest downloadable one in [$4, $5); prints the version.
fetch_source() {
  local pkg=$1 dest=$2 pinned=$3 min=$4 max=$5 v
  prepare_source_lists
  if fetch_source_version "$pkg" "$dest" "$pinned"; then
    echo "$pinned"; return 0
  fi
  for v in $(source_versions "$pkg" "$min" "$max"); do
    [ "$v" = "$pinned" ] && continue
    if fetch_source_version "$pkg" "$dest" "$v"; then
      log "$pkg $pinned, the tested version, can no longer be downloaded: using $v, which the tests have not seen" >&2
      echo "$v"; return 0
    fi
  done
  rm -rf "$dest.work"
  echo "$pkg: neither the tested version $pinned nor another in [$min, $max) can be downloaded" >&2; return 1
}

# True when the stamp file $1 names the version $2 (as its first word).
stamped() {
  [ -f "$1" ] && [ "$(cut -d' ' -f1 "$1")" = "$2" ]
}

install_sdl3() {
  local stamp="$KIVO_DEPS/sdl3/.stamp" built=0
  # The source stays beside the build: the notices of the code SDL bundles are in its files.
  [ -f "$KIVO_DEPS/sdl3/prefix/lib/cmake/SDL3/SDL3Config.cmake" ] && [ -f "$KIVO_DEPS/sdl3/src/LICENSE.txt" ] && built=1
  [ $built -eq 1 ] && stamped "$stamp" "$SDL_VERSION" && return 0
  log "building SDL3 $SDL_VERSION from Debian's source package"
  local v; v=$(fetch_source libsdl3 "$KIVO_DEPS/sdl3" "$SDL_VERSION" "$SDL_MIN" "$SDL_MAX")
  local w="$KIVO_DEPS/sdl3.work"
  # The fallback may be what is built already.
  if [ $built -eq 1 ] && stamped "$stamp" "$v"; then rm -rf "$w"; return 0; fi
  cmake -S "$w/src" -B "$w/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$KIVO_DEPS/sdl3/prefix" \
    -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_AUDIO=OFF -DSDL_CAMERA=OFF -DSDL_GPU=OFF -DSDL_VULKAN=OFF \
    -DSDL_WAYLAND=OFF -DSDL_KMSDRM=OFF -DSDL_X11=ON -DSDL_OPENGL=ON -DSDL_DBUS=ON -DSDL_DIALOG=ON \
    -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF -DSDL_INSTALL_TESTS=OFF >/dev/null
  cmake --build "$w/build" -j"$(nproc)" >/dev/null
  rm -rf "$KIVO_DEPS/sdl3/prefix"
  cmake --install "$w/build" >/dev/null
  rm -rf "$KIVO_DEPS/sdl3/src"
  mv "$w/src" "$KIVO_DEPS/sdl3/src"
  rm -rf "$w"
  echo "$v" > "$stamp"
}

install_imgui() {
  local stamp="$KIVO_DEPS/imgui/.stamp"
  [ -f "$KIVO_DEPS/imgui/src/imgui.h" ] && stamped "$stamp" "$IMGUI_VERSION" && return 0
  log "unpacking Dear ImGui $IMGUI_VERSION from Debian's source package"
  local v; v=$(fetch_source imgui "$KIVO_DEPS/imgui" "$IMGUI_VERSION" "$IMGUI_MIN" "$IMGUI_MAX")
  if [ -f "$KIVO_DEPS/imgui/src/imgui.h" ] && stamped "$stamp" "$v"; then rm -rf "$KIVO_DEPS/imgui.work"; return 0; fi
  mkdir -p "$KIVO_DEPS/imgui"
  rm -rf "$KIVO_DEPS/imgui/src"
  mv "$KIVO_DEPS/imgui.work/src" "$KIVO_DEPS/imgui/src"
  rm -rf "$KIVO_DEPS/imgui.work"
  echo "$v" > "$stamp"
}

install_npm() {
  local dir="$KIVO_DEPS/npm" stamp="$KIVO_DEPS/npm/.stamp-$THREE_VERSION-$VALIDATOR_VERSION-$PLAYWRIGHT_VERSION"
  [ -f "$stamp" ] && return 0
  log "installing three.js $THREE_VERSION, the glTF validator and playwright-core from npm"
  mkdir -p "$dir"
  (cd "$dir" && [ -f package.json ] || echo '{"name":"kivo-deps","private":true}' > "$dir/package.json")
  (cd "$dir" && npm install --no-audit --no-fund --silent "three@$THREE_VERSION" "gltf-validator@$VALIDATOR_VERSION" "playwright-core@$PLAYWRIGHT_VERSION")
  touch "$stamp"
}

# assimp, newer than Debian 12's, with only the importers (FBX, OBJ) and exporters (glTF
# binary, OBJ) the project uses. When it cannot be built, the build falls back to the system's
# libassimp-dev. The stamp holds the version and the option set; changing either rebuilds.
ASSIMP_OPTIONS="-DBUILD_SHARED_LIBS=ON -DASSIMP_BUILD_TESTS=OFF -DASSIMP_BUILD_ASSIMP_TOOLS=OFF
  -DASSIMP_BUILD_SAMPLES=OFF -DASSIMP_BUILD_DOCS=OFF -DASSIMP_INSTALL_PDB=OFF
  -DASSIMP_BUILD_ALL_IMPORTERS_BY_DEFAULT=OFF -DASSIMP_BUILD_FBX_IMPORTER=ON -DASSIMP_BUILD_OBJ_IMPORTER=ON
  -DASSIMP_BUILD_ALL_EXPORTERS_BY_DEFAULT=OFF -DASSIMP_BUILD_GLTF_EXPORTER=ON -DASSIMP_BUILD_OBJ_EXPORTER=ON
  -DASSIMP_BUILD_ZLIB=OFF -DASSIMP_WARNINGS_AS_ERRORS=OFF -DASSIMP_BUILD_USE_CCACHE=OFF
  -DASSIMP_INJECT_DEBUG_POSTFIX=OFF"
install_assimp() {
  local dir="$KIVO_DEPS/assimp" options_id
  options_id=$(echo "$ASSIMP_OPTIONS" | tr -s ' \n' ' ' | md5sum | cut -c1-12)
  local built=0
  [ -f "$dir/.stamp" ] && [ "$(cut -d' ' -f2 "$dir/.stamp")" = "$options_id" ] &&
    ls "$dir"/prefix/lib/cmake/assimp-*/assimpConfig.cmake >/dev/null 2>&1 &&
    [ -f "$dir/prefix/share/doc/assimp/copyright" ] && built=1
  [ $built -eq 1 ] && stamped "$dir/.stamp" "$ASSIMP_VERSION" && return 0
  log "building assimp $ASSIMP_VERSION from Debian's source package"
  local v w="$KIVO_DEPS/assimp.work" started=$SECONDS
  if ! v=$(fetch_source assimp "$dir" "$ASSIMP_VERSION" "$ASSIMP_MIN" "$ASSIMP_MAX"); then
    log "no assimp source package; the build uses the system's libassimp-dev"; return 0
  fi
  if [ $built -eq 1 ] && stamped "$dir/.stamp" "$v"; then rm -rf "$w"; return 0; fi
  # shellcheck disable=SC2086
  if cmake -S "$w/src" -B "$w/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$dir/prefix" \
       $ASSIMP_OPTIONS >"$w/build.log" 2>&1 &&
     cmake --build "$w/build" -j"${KIVO_SETUP_JOBS:-$(nproc)}" >>"$w/build.log" 2>&1; then
    rm -rf "$dir/prefix"
    cmake --install "$w/build" >/dev/null
    # The source package's list of the licences of its files, the bundled code's among them.
    install -D -m 644 "$w/src/debian/copyright" "$dir/prefix/share/doc/assimp/copyright"
    echo "$v $options_id" > "$dir/.stamp"
    log "assimp $v built in $((SECONDS - started)) s"
  else
    tail -20 "$w/build.log" >&2
    log "assimp $v did not build; the build uses the system's libassimp-dev"
  fi
  rm -rf "$w"
}

# A comma-decimal locale, so the tests can prove that exported numbers ignore the locale.
install_test_locale() {
  locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && return 0
  log "generating the de_DE.UTF-8 locale for the tests"
  sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
}

install_apt
install_test_locale
# "setup.sh assimp" (or another step name) runs one step alone.
if [ $# -gt 0 ]; then
  for step in "$@"; do "install_$step"; done
  exit 0
fi

install_sdl3
install_imgui
install_assimp
install_npm
log "dependencies ready in $KIVO_DEPS"
