#!/usr/bin/env bash
# Builds QUORVEL for release, installed under /usr, and writes the Debian
# package dist/quorvel_<version>_amd64.deb.  Everything is built in
# build-package/; nothing is installed on this machine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$root/build-package"

# dpkg-shlibdeps (dpkg-dev) computes the package's dependencies from the
# programs; zlib1g-dev is for the icon generator of a full configure.
"$root/scripts/install_packages.sh" g++ cmake ninja-build pkg-config \
  libsdl2-dev zlib1g-dev dpkg-dev file

# Debian's hardening flags (fortified functions, read-only relocations, bind
# now, position-independent code), as a Debian build would use them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"

# Debian keeps the programs of a package of its games section in /usr/games.
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUORVEL_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  >/dev/null
cmake --build "$dir" -j "$(nproc)"
(cd "$dir" && cpack -G DEB -B "$dir/cpack" >/dev/null)

version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$dir/CPackConfig.cmake")"
deb="quorvel_${version}_$(dpkg --print-architecture).deb"
# Only this build's package in dist/, so `apt install ./dist/quorvel_*.deb`
# names one.
mkdir -p "$root/dist"
rm -f "$root"/dist/quorvel_*.deb
cp "$dir/cpack/$deb" "$root/dist/$deb"
echo "$root/dist/$deb"
