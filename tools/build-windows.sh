#!/usr/bin/env bash
# Cross-builds the core, the settings file, the batch command and their tests for 64-bit
# Windows (mingw-w64, linked statically), runs the tests under Wine, compares the Windows
# batch command's output with the Linux one's byte for byte, and leaves the release in
# build/windows/dist/: xktcut-batch.exe and xktcut-batch-<version>-windows-x64.zip (the
# program with README.md as README.txt).
#
# Wine runs headless in a fresh prefix (build/windows/wineprefix, made anew each time) with
# no display; its wineserver is stopped however the script ends.
#   XKT_WINDOWS_SKIP_TESTS=1  build and package only
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# The cross-compiler and Wine are among the project's packages.
bash tools/install-deps.sh >&2

out=$root/build/windows
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=$(nproc)
mkdir -p "$out"

# Debian's wine package names its launchers wine-stable etc. unless wine's alternatives are set.
wine=$(command -v wine || command -v wine-stable)
wineboot=$(command -v wineboot || command -v wineboot-stable)
wineserver=$(command -v wineserver || command -v wineserver-stable)

echo "== GoogleTest for Windows =="
gtest_prefix=$out/googletest
if [ ! -f "$gtest_prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$out/googletest-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$gtest_prefix" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON >/dev/null
  cmake --build "$out/googletest-build" -j "$jobs"
  cmake --install "$out/googletest-build" >/dev/null
fi

echo "== core, storage, batch command and tests for Windows =="
cmake -S . -B "$out/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXKT_BUILD_UI=OFF -DXKT_BUILD_BENCH=OFF \
  -DGTest_DIR="$gtest_prefix/lib/cmake/GTest" >/dev/null
cmake --build "$out/build" -j "$jobs"

echo "== release =="
version=$(sed -n 's/^project(XKTFiltr VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
dist=$out/dist
rm -rf "$dist"
mkdir -p "$dist/stage"
x86_64-w64-mingw32-strip -o "$dist/xktcut-batch.exe" "$out/build/cli/xktcut-batch.exe"
cp "$dist/xktcut-batch.exe" "$dist/stage/"
sed 's/$/\r/' README.md > "$dist/stage/README.txt"
(cd "$dist/stage" && zip -q -X "../xktcut-batch-$version-windows-x64.zip" xktcut-batch.exe README.txt)
rm -rf "$dist/stage"
ls -l "$dist"

[ "${XKT_WINDOWS_SKIP_TESTS:-0}" = 1 ] && exit 0

echo "== tests under Wine =="
export WINEPREFIX=$out/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
stop_wine() { "$wineserver" -k 2>/dev/null || true; "$wineserver" -w 2>/dev/null || true; }
trap stop_wine EXIT
stop_wine
rm -rf "$WINEPREFIX"
start=$SECONDS
"$wineboot" -i >/dev/null 2>&1
"$wineserver" -w
echo "fresh Wine prefix: $((SECONDS - start)) s"
start=$SECONDS
ctest --test-dir "$out/build" --output-on-failure --timeout 900
echo "tests under Wine: $((SECONDS - start)) s"

echo "== the same bytes on Linux and on Windows =="
cmake -S . -B "$out/linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXKT_BUILD_UI=OFF \
  -DXKT_BUILD_TESTS=OFF -DXKT_BUILD_BENCH=OFF >/dev/null
cmake --build "$out/linux" --target xktcut-batch -j "$jobs" >/dev/null
python3 tools/compare-windows-batch.py "$out/linux/cli/xktcut-batch" "$out/build/cli/xktcut-batch.exe" \
  "$wine" "$out/compare" examples/Pelkor.xkt 40
