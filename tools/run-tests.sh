#!/usr/bin/env bash
# Builds every test twice, once plain and once under AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs them all with CTest; then runs the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh

jobs=$(nproc)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_variant() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
}

echo "== plain build =="
run_variant build/test-plain -DXKT_SANITIZE=OFF
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
run_variant build/test-sanitize -DXKT_SANITIZE=ON -DXKT_BUILD_BENCH=OFF

# The fault-injection matrix (fault_injection_matrix) and its single-fault tests run in the
# plain build's CTest above. The fuzz targets need a clang build of their own.
echo "== fuzz targets (clang, libFuzzer, ASan+UBSan) =="
bash tools/run-fuzz.sh

echo "== Debian package =="
# Built and checked with lintian; installed and removed again only in CI (see the script).
bash tools/test-package.sh

echo "== Windows (mingw-w64, tested under Wine) =="
bash tools/build-windows.sh
