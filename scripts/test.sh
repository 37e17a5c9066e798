#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a plain
# build, and one under AddressSanitizer and UndefinedBehaviorSanitizer.
# Usage: scripts/test.sh   (as root, or as a user who may sudo apt-get)
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_root=${KETTLEWORKS_BUILD_ROOT:-$source_dir/build}
jobs=$(nproc)

"$source_dir/scripts/install-deps.sh"

# The sources that only a Windows build compiles, with the MinGW-w64 cross compiler.
"$source_dir/scripts/check-windows-sources.sh"

# build_and_test NAME [CMAKE_ARGS...] [-- CTEST_ARGS...]
build_and_test() {
  local name=$1
  shift
  local cmake_args=() ctest_args=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do cmake_args+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  ctest_args=("$@")
  local dir=$build_root/$name
  echo "=== $name: configure and build"
  cmake -S "$source_dir" -B "$dir" -DKETTLEWORKS_WERROR=ON "${cmake_args[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "=== $name: test"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --no-tests=error "${ctest_args[@]}"
}

build_and_test plain -DCMAKE_BUILD_TYPE=RelWithDebInfo

# new_delete_type_mismatch is off because of a defect of log4cxx 1.0: its rolling policies
# keep their state behind a base pointer without a virtual destructor, so
# log4cxx frees every FixedWindowRollingPolicy with the base's size, at the
# latest when it tears down its logger hierarchy at exit.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:new_delete_type_mismatch=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
build_and_test sanitize -DCMAKE_BUILD_TYPE=Debug -DKETTLEWORKS_SANITIZE=ON
unset ASAN_OPTIONS UBSAN_OPTIONS

# The tests whose callers run on several threads, under ThreadSanitizer.
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
build_and_test threads -DCMAKE_BUILD_TYPE=Debug -DKETTLEWORKS_THREAD_SANITIZE=ON -- -L threads
unset TSAN_OPTIONS

# The fuzz targets, each for a bounded time from a copy of its seed corpus.
KETTLEWORKS_BUILD_ROOT=$build_root "$source_dir/scripts/fuzz.sh"

echo "=== all tests passed"
