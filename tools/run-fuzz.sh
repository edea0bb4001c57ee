#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang (libFuzzer, AddressSanitizer, UBSan) in
# build/fuzz and runs each over its seed corpus as a regression check: a fixed number of
# inputs from a fixed seed, so that a run that passes here passes anywhere, whatever the
# machine's speed (about 30 s per target on two cores).
# XKT_FUZZ_SEED picks another seed and XKT_FUZZ_SCALE multiplies the number of inputs, to
# look further (XKT_FUZZ_SEED=0 lets libFuzzer pick one). New inputs go to a scratch
# folder; a finding is left as build/fuzz/<target>-crash-*. To fuzz one target for long,
# keeping what it finds:  build/fuzz/fuzz/run_fuzzer -max_total_time=3600 my-corpus fuzz/corpus/run
set -euo pipefail
cd "$(dirname "$0")/.."

seed=${XKT_FUZZ_SEED:-1}
scale=${XKT_FUZZ_SCALE:-1}
declare -A runs=([line_reader]=160000 [ini]=100000 [run]=60000)
dir=build/fuzz
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DXKT_FUZZ=ON -DXKT_BUILD_UI=OFF -DXKT_BUILD_TESTS=OFF -DXKT_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" --target line_reader_fuzzer ini_fuzzer run_fuzzer

status=0
for target in line_reader ini run; do
  work=$(mktemp -d)
  log="$dir/$target.log"
  count=$((runs[$target] * scale))
  echo "== fuzz target $target: $count inputs from seed $seed over fuzz/corpus/$target =="
  if "$dir/fuzz/${target}_fuzzer" -seed="$seed" -runs="$count" -timeout=20 -rss_limit_mb=4096 \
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
