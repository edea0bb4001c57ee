#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang (libFuzzer, AddressSanitizer, UBSan) in
# build/fuzz and runs each over its seed corpus for a fixed time, as a regression check.
# XKT_FUZZ_SECONDS sets the time per target (default 30); new inputs go to a scratch folder,
# a finding is left as build/fuzz/<target>-crash-*. To fuzz one target longer, keeping what
# it finds:  build/fuzz/fuzz/run_fuzzer -max_total_time=3600 my-corpus fuzz/corpus/run
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${XKT_FUZZ_SECONDS:-30}
dir=build/fuzz
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DXKT_FUZZ=ON -DXKT_BUILD_UI=OFF -DXKT_BUILD_TESTS=OFF -DXKT_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" --target line_reader_fuzzer ini_fuzzer run_fuzzer

status=0
for target in line_reader ini run; do
  work=$(mktemp -d)
  log="$dir/$target.log"
  echo "== fuzz target $target: $seconds s over fuzz/corpus/$target =="
  if "$dir/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
       -print_final_stats=1 -artifact_prefix="$dir/$target-" "$work" "fuzz/corpus/$target" >"$log" 2>&1; then
    grep -E '^(Done|stat::number_of_executed_units)' "$log" || true
  else
    tail -n 60 "$log"
    echo "fuzz target $target found a failure: see $log and $dir/$target-*"
    status=1
  fi
  rm -rf "$work"
done
exit $status
