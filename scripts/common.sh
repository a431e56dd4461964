# Shared by the build and test scripts: where things are, how missing
# Debian packages get installed, and the project's own Wine prefix.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
export WINEPREFIX=${WINEPREFIX:-$build_dir/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEARCH=${WINEARCH:-win32}

# What building needs: no Wine, which only runs the tests and the host.
build_packages=(cmake ninja-build g++-mingw-w64-i686-posix binutils-mingw-w64-i686
                googletest libz-mingw-w64-dev icoutils
                g++ pkg-config libcairo2-dev fonts-liberation fonts-dejavu-core fonts-dejavu-extra)
wine_packages=(wine wine32:i386 fonts-wine)
# The live window's tests: an X server of their own, a pointer, screenshots.
test_packages=("${wine_packages[@]}" xvfb xdotool imagemagick)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# ensure_packages PKG...: installs whichever of them is not installed yet.
ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  if printf '%s\n' "${missing[@]}" | grep -q ':i386$' &&
     ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386
  fi
  as_root apt-get update -qq
  # With recommendations: the tests were proven on Wine as Debian installs it
  # by default.
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}

# configure_and_build [TARGET...]: those targets, or everything.
configure_and_build() {
  cmake --no-warn-unused-cli -S "$root" -B "$build_dir" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-w64-mingw32.cmake" \
        -DARTWORK_PROGRAM="$build_dir/artwork/artwork" >/dev/null
  cmake --build "$build_dir" ${1+--target "$@"}
}

# The deliverables, from the build tree into the source tree's dist/ where
# users pick them up; only whole files, so a failed copy leaves the old one.
deliverables=(Aquilo.gau Cisterna_L.gau Cisterna_R.gau gauge-host.exe)
copy_deliverables() {
  mkdir -p "$root/dist"
  local f
  for f in "${deliverables[@]}"; do
    cp "$build_dir/dist/$f" "$root/dist/.$f.part"
    mv -f "$root/dist/.$f.part" "$root/dist/$f"
  done
}

# The artwork program runs on the build machine itself, not under Wine.
build_artwork_program() {
  cmake -S "$root/tools/artwork" -B "$build_dir/artwork" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build_dir/artwork"
}

fail() {
  echo "$(basename "$0"): $*" >&2
  exit 1
}

# Wine itself, a prefix of the project's own, and a server kept running so
# that each process starts warm instead of waiting out the server's linger.
# Several first runs at once set the prefix up once: each takes a lock
# beside the prefix, and those that waited find it done.
start_wine() {
  # What Wine starts here may outlive the set-up (the server, its
  # services) and must not hold the lock for good.
  without_lock() { "$@" {lock_fd}>&-; }
  local lock=${WINEPREFIX%/}.lock lock_fd
  mkdir -p "$(dirname "$lock")" 2>/dev/null && { exec {lock_fd}>"$lock"; } 2>/dev/null ||
    fail "cannot create the Wine prefix $WINEPREFIX (cannot write its lock file $lock)"
  flock "$lock_fd" || fail "cannot lock $lock to set up the Wine prefix $WINEPREFIX"
  ensure_packages "${wine_packages[@]}"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX" 2>/dev/null || fail "cannot create the Wine prefix $WINEPREFIX (cannot make the folder)"
    local log=$build_dir/wineboot.log
    mkdir -p "$build_dir"
    # The set-up is most of a first run's wait: say so, rather than sit
    # silent for it.
    echo "$(basename "$0"): setting up Wine in $WINEPREFIX, once: this takes about 20 seconds" >&2
    # No .NET or HTML engine: their installers would ask for a display.
    if ! WINEDLLOVERRIDES="mscoree,mshtml=" without_lock wineboot -i >"$log" 2>&1; then
      fail "cannot create the Wine prefix $WINEPREFIX (wineboot failed; see $log)"
    fi
    without_lock wineserver -w
    [ -f "$WINEPREFIX/system.reg" ] ||
      fail "cannot create the Wine prefix $WINEPREFIX (no system.reg after wineboot; see $log)"
  fi
  # Gauges draw "Times New Roman", "Courier New" and "Arial" text: let
  # their metric twins answer, every line of the file in the prefix's
  # registry (a prefix made before a line was added gets it too). The
  # saved registry answers at once; right after regedit the server does,
  # as it may keep running (persistent) and save later.
  local reg=$root/tools/gauge-host/font-replacements.reg
  replacements_in() {  # replacements_in FILE: every "face"="twin" of the .reg file in FILE
    local line
    while IFS= read -r line; do
      line=${line%$'\r'}
      [[ $line == '"'* ]] || continue
      grep -qF "$line" "$1" 2>/dev/null || return 1
    done <"$reg"
  }
  if ! replacements_in "$WINEPREFIX/user.reg"; then
    without_lock wine regedit /S "$(without_lock winepath -w "$reg")" >/dev/null 2>&1 </dev/null ||
      fail "cannot set the font replacements in $WINEPREFIX"
    local exported=$build_dir/font-replacements.check
    rm -f "$exported"
    without_lock wine regedit /E "$(without_lock winepath -w "$exported")" \
      'HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements' >/dev/null 2>&1 </dev/null
    # regedit exports in UTF-16.
    iconv -f UTF-16 -t UTF-8 "$exported" 2>/dev/null >"$exported.txt" || true
    replacements_in "$exported.txt" || fail "the font replacements did not reach the registry of $WINEPREFIX"
    rm -f "$exported" "$exported.txt"
  fi
  without_lock wineserver -p 2>/dev/null || true
  # One run with its output redirected, so no later process inherits
  # the test runner's pipe into a lingering server.
  without_lock wine cmd /c exit >/dev/null 2>&1 </dev/null || fail "Wine cannot start a program in $WINEPREFIX"
  exec {lock_fd}>&-
}

stop_wine() {
  wineserver -k 2>/dev/null || true
}
