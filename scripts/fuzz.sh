#!/usr/bin/env bash
# Builds the fuzzers with clang in build-fuzz/ and runs each in turn, one process at a time.
#   scripts/fuzz.sh [SECONDS] [NAME...]   SECONDS per fuzzer (default 60); NAME of
#                                          update_verdict, site_root, tip_flag (default all)
# Each starts from a scratch copy of its seeds in tests/fuzz/corpus/NAME, so the checkout stays
# as it is. A failure ends the run with the fuzzer's report; the input that caused it is kept
# in build-fuzz/crashes/NAME/ and `build-fuzz/tests/fuzz/fuzz_NAME FILE` replays it. Logs are
# in build-fuzz/logs/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(update_verdict site_root tip_flag)
build="build-fuzz"

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
CC=clang CXX=clang++ cmake -S . -B "$build" -DZOLVUE_FUZZ=ON -DZOLVUE_WERROR=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${names[@]/#/fuzz_}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$build/logs"
for name in "${names[@]}"; do
  mkdir -p "$scratch/$name/corpus" "$scratch/$name/tmp" "$build/crashes/$name"
  cp tests/fuzz/corpus/"$name"/* "$scratch/$name/corpus/"
  dict=()
  if [ -f "tests/fuzz/$name.dict" ]; then dict=(-dict="tests/fuzz/$name.dict"); fi
  log="$build/logs/$name.log"
  echo "fuzz: $name for ${seconds}s"
  if ! TMPDIR="$scratch/$name/tmp" "$build/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/crashes/$name/" "${dict[@]}" "$scratch/$name/corpus" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz: $name failed; see $log and $build/crashes/$name/" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1)
  echo "fuzz: $name passed: $runs runs, $coverage, corpus $(find "$scratch/$name/corpus" -type f | wc -l) inputs"
done
