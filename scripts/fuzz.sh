#!/usr/bin/env bash
# Installs what is missing, builds the libFuzzer targets under AddressSanitizer
# and UndefinedBehaviorSanitizer, and runs both at once for a bounded time,
# each from a copy of its seed corpus in fuzz/corpus/. Exits non-zero on any
# finding; findings, logs and the grown corpora stay in build/fuzz/.
# Usage: scripts/fuzz.sh   (FUZZ_SECONDS: seconds per target, default 45)
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_root=${KETTLEWORKS_BUILD_ROOT:-$source_dir/build}
build_dir=$build_root/fuzz
seconds=${FUZZ_SECONDS:-45}
targets=(RecordFuzzer RecordTextFuzzer)

"$source_dir/scripts/install-deps.sh" clang-14 libclang-rt-14-dev

cxx=clang++
command -v "$cxx" >/dev/null || cxx=clang++-14

cmake -S "$source_dir" -B "$build_dir" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Debug \
  -DKETTLEWORKS_BUILD_FUZZERS=ON -DKETTLEWORKS_SANITIZE=ON -DKETTLEWORKS_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target "${targets[@]}"

# new_delete_type_mismatch is off because log4cxx 1.0 frees its
# FixedWindowRollingPolicy with a mismatched sized delete.
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:new_delete_type_mismatch=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The fuzzers' own folders go to a temporary folder that is removed on exit.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# run_target TARGET [LIBFUZZER_OPTIONS...]: in build/fuzz/fuzz-run/TARGET/.
run_target() {
  local target=$1
  shift
  local run_dir=$build_dir/fuzz-run/$target
  rm -rf "$run_dir"
  mkdir -p "$run_dir/findings"
  cp -R "$source_dir/fuzz/corpus/$target" "$run_dir/corpus"
  echo "=== $target: ${seconds}s, log in $run_dir/log"
  TMPDIR=$tmp "$build_dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$run_dir/findings/" "$@" "$run_dir/corpus" >"$run_dir/log" 2>&1
}

# The record fuzzer's input is a 4612-byte record and its engine script; its
# dictionary holds the field texts.
declare -A pids
run_target RecordFuzzer -max_len=8192 -dict="$source_dir/fuzz/RecordFuzzer.dict" &
pids[RecordFuzzer]=$!
run_target RecordTextFuzzer -max_len=1024 &
pids[RecordTextFuzzer]=$!

status=0
for target in "${targets[@]}"; do
  log=$build_dir/fuzz-run/$target/log
  if wait "${pids[$target]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    coverage=$(sed -n -E 's/^#[0-9]+[[:space:]]+DONE.*(cov: [0-9]+ ft: [0-9]+).*/\1/p' "$log")
    echo "=== $target: no findings, $runs runs, $coverage"
  else
    status=1
    echo "=== $target: FINDING, see $log and $build_dir/fuzz-run/$target/findings/"
    tail -n 60 "$log"
  fi
done
exit "$status"
