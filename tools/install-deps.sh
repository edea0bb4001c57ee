#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running XKT Filtr need (Xvfb
# and openbox for the test of window placement under a window manager),
# when any of them is missing. Runs apt-get as root, or through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev
  fonts-dejavu-core qt6-translations-l10n
  clang libclang-rt-14-dev llvm  # the fuzz targets: libFuzzer's runtime, llvm-symbolizer
  xvfb openbox x11-utils
  g++-mingw-w64-x86-64-posix wine wine64 zip python3  # the Windows build, tested under Wine
)
[ "${XKT_WITH_XVFB:-0}" = 1 ] && packages+=(xvfb xauth x11-utils imagemagick)
# Building the Debian package (tools/build-deb.sh) and checking it installed (tools/test-package.sh).
[ "${XKT_WITH_PACKAGING:-0}" = 1 ] && packages+=(dpkg-dev file gzip lintian man-db appstream
                                                 desktop-file-utils shared-mime-info xdg-utils
                                                 libfile-mimeinfo-perl)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
