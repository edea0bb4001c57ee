#!/usr/bin/env bash
# Builds the Debian package of XKT Filtr: a Release build with Debian's hardening flags in
# build/deb, packed by CPack. Prints the path of the .deb (build/deb/xktcut_VERSION_ARCH.deb).
set -euo pipefail
cd "$(dirname "$0")/.."
XKT_WITH_PACKAGING=1 bash tools/install-deps.sh >&2

# The dates in the package (changelog, AppStream release) are those of the last commit.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
export SOURCE_DATE_EPOCH
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

dir=build/deb
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DXKT_BUILD_TESTS=OFF -DXKT_BUILD_BENCH=OFF \
      -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >&2
cmake --build "$dir" -j "$(nproc)" >&2
rm -f "$dir"/*.deb
(cd "$dir" && cpack -G DEB >&2)
ls "$PWD/$dir"/*.deb
