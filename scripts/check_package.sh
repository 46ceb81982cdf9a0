#!/usr/bin/env bash
# Builds the Debian package with scripts/package.sh and checks it: lintian
# finds no error, the desktop entry and the AppStream metainfo validate, the
# manual pages render without warnings, and the package unpacked into a
# temporary root starts as its desktop entry says (its Exec in its Path,
# inside that root) under a virtual X server, on the splash and then the
# menu.  Nothing is installed on this machine: the package is built in
# build-package/ and dist/, everything else happens in a temporary folder
# that is removed at the end.
#   usage: scripts/check_package.sh [BUILD]
#   BUILD  the build folder whose e2e_installed runs the unpacked program
#          (default build/; configured and built here when needed)
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"

"$root/scripts/install_packages.sh" lintian desktop-file-utils appstream \
  man-db groff-base dpkg-dev file xvfb libx11-dev libxtst-dev libgtest-dev \
  libgmock-dev libgif-dev zlib1g-dev || exit 1

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
unpacked="$tmp/root"
# The tools' caches, settings and temporary files go here, not into the
# home folder of whoever runs the check.
export HOME="$tmp/home" XDG_CACHE_HOME="$tmp/cache" TMPDIR="$tmp/tmp"
mkdir -p "$HOME" "$TMPDIR" "$unpacked"
export LC_ALL=C.UTF-8

passed=0
failed=0
check() {
  local name="$1"
  shift
  echo "--- $name"
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name"
  fi
}

# A command's output, shown; the check passes when the command succeeds and
# prints nothing.
silent() {
  local out
  out="$("$@" 2>&1)"
  local code=$?
  [ -z "$out" ] || printf '%s\n' "$out"
  [ "$code" -eq 0 ] && [ -z "$out" ]
}

build_package() {
  "$root/scripts/package.sh" >"$tmp/package.log" 2>&1 || {
    tail -40 "$tmp/package.log"
    return 1
  }
  deb="$(tail -1 "$tmp/package.log")"
  echo "$deb"
  dpkg-deb --field "$deb" Package Version Section Depends
  dpkg-deb -x "$deb" "$unpacked"
}

# What a desktop needs of the package: the program, the splash picture and
# the icons as the repository holds them, under the names the desktop entry
# gives, and the licence.
check_contents() {
  local ok=0 icon size path
  for path in usr/games/quorvel usr/share/doc/quorvel/copyright \
    usr/share/doc/quorvel/changelog.gz; do
    [ -f "$unpacked/$path" ] || { echo "no /$path"; ok=1; }
  done
  cmp "$root/assets/vesk.gif" "$unpacked/usr/share/quorvel/vesk.gif" || ok=1
  icon="$(sed -n 's/^Icon=//p' "$unpacked"/usr/share/applications/*.desktop)"
  [ -n "$icon" ] || { echo "the desktop entry names no icon"; ok=1; }
  for size in 16 32 48 64 128 256; do
    path="usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
    echo "/$path"
    cmp "$root/assets/icons/quorvel-$size.png" "$unpacked/$path" || ok=1
  done
  return "$ok"
}

run_lintian() {
  # Errors fail the check; warnings and notes are shown.  Lintian's own
  # complaint about running as root is no finding about the package.
  lintian --fail-on error --display-info --pedantic "$deb" 2>&1 |
    grep -v 'running with root privileges'
  return "${PIPESTATUS[0]}"
}

validate_desktop_entries() {
  local entries=("$unpacked"/usr/share/applications/*.desktop)
  [ -f "${entries[0]}" ] || { echo "no desktop entry"; return 1; }
  silent desktop-file-validate "${entries[@]}"
}

validate_metainfo() {
  local files=("$unpacked"/usr/share/metainfo/*.metainfo.xml)
  [ -f "${files[0]}" ] || { echo "no metainfo"; return 1; }
  appstreamcli validate --no-net "${files[@]}"
}

# Every program has its manual page, and every page renders without a
# warning from man or groff.
render_manual_pages() {
  local ok=0 program page found
  for program in "$unpacked"/usr/bin/* "$unpacked"/usr/games/*; do
    [ -f "$program" ] || continue
    found=("$unpacked"/usr/share/man/man[16]/"$(basename "$program")".[16].gz)
    [ -f "${found[0]}" ] || { echo "no manual page for ${program#"$unpacked"}"; ok=1; }
  done
  for page in "$unpacked"/usr/share/man/man*/*; do
    echo "${page#"$unpacked"}"
    silent sh -c 'man --warnings -l "$1" >/dev/null' sh "$page" || ok=1
  done
  return "$ok"
}

start_unpacked() {
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      >/dev/null || return 1
  fi
  cmake --build "$build" --target e2e_installed >"$tmp/e2e-build.log" 2>&1 || {
    tail -40 "$tmp/e2e-build.log"
    return 1
  }
  QUORVEL_INSTALLED_ROOT="$unpacked" "$build/e2e/e2e_installed"
}

check "build the Debian package" build_package
if [ -n "${deb:-}" ]; then
  check "package contents" check_contents
  check "lintian" run_lintian
  check "desktop-file-validate" validate_desktop_entries
  check "appstreamcli validate" validate_metainfo
  check "man pages" render_manual_pages
  check "start the unpacked package from its desktop entry" start_unpacked
fi

echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ -n "${deb:-}" ]
