#!/usr/bin/env bash
# Installs what is missing, builds ExampleHost and runs it against the
# simulated chip in a run folder of its own, so that nothing is written into
# the user's own folders. Exits with ExampleHost's exit code.
# Usage: scripts/run-example.sh   (as root, or as a user who may sudo apt-get)
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_root=${KETTLEWORKS_BUILD_ROOT:-$source_dir/build}
build_dir=$build_root/plain
run_dir=$build_root/example-run

"$source_dir/scripts/install-deps.sh"

# The same configuration as the plain build of scripts/test.sh, which shares the folder.
cmake -S "$source_dir" -B "$build_dir" -DKETTLEWORKS_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target ExampleHost

# The configuration is read from the current folder, as the all-users folder is empty.
rm -rf "$run_dir"
mkdir -p "$run_dir/data" "$run_dir/config"
cp "$source_dir/examples/Orvane.log4cxx" "$run_dir/Orvane.log4cxx"

status=0
(cd "$run_dir" && XDG_DATA_HOME="$run_dir/data" XDG_CONFIG_DIRS="$run_dir/config" "$build_dir/examples/ExampleHost") ||
  status=$?

echo "Log files are in $run_dir/data/Marrowfinch/logs/:"
ls -l "$run_dir/data/Marrowfinch/logs/" || true
exit "$status"
