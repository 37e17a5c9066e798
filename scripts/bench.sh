#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks in a Release build and runs
# them; prints each comparison of the library with the strongest code a host
# could write directly on log4cxx and the engine, both measured in the same
# run, as a ratio, and a summary with the goals. Arguments go to the benchmark
# program (Google Benchmark's flags, e.g. --benchmark_filter=Record).
# Usage: scripts/bench.sh [benchmark flags...]   (as root, or as a user who may sudo apt-get)
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_root=${KETTLEWORKS_BUILD_ROOT:-$source_dir/build}
build_dir=$build_root/bench

"$source_dir/scripts/install-deps.sh" libbenchmark-dev

cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
  -DKETTLEWORKS_BUILD_BENCHMARKS=ON -DKETTLEWORKS_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target KettleworksBench

echo "=== benchmarks ($(nproc) cores)"
exec "$build_dir/bench/KettleworksBench" "$@"
