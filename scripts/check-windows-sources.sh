#!/usr/bin/env bash
# Compiles the sources that only a Windows build uses with the 32-bit MinGW-w64
# cross compiler, so that they keep compiling where this tree is built.
# Installs the cross compiler when missing. Exits non-zero on any failure.
# Usage: scripts/check-windows-sources.sh   (as root, or as a user who may sudo apt-get)
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)

"$source_dir/scripts/install-deps.sh" g++-mingw-w64-i686

compiler=
for candidate in i686-w64-mingw32-g++ i686-w64-mingw32-g++-posix i686-w64-mingw32-g++-win32; do
  if command -v "$candidate" >/dev/null 2>&1; then
    compiler=$candidate
    break
  fi
done
if [ -z "$compiler" ]; then
  echo "No i686-w64-mingw32-g++ found" >&2
  exit 1
fi

out_dir=$(mktemp -d)
trap 'rm -rf "$out_dir"' EXIT
flags=(-std=c++17 -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast -Wpedantic -Werror -c)

# compile NAME SOURCE [EXTRA_FLAGS...]
compile() {
  local name=$1 source=$2
  shift 2
  echo "=== $name"
  "$compiler" "${flags[@]}" "$@" "$source_dir/$source" -o "$out_dir/$name.o"
}

compile DllMain DeviceManager/Kettleworks/DllMain_windows.cpp
compile ShellFolder platform/ShellFolder_windows.cpp -I "$source_dir/platform"
# The import declarations as a host sees them, and as the library's own sources do.
check_tu=platform/check/DllImports_windows.cpp
check_includes=(-I "$source_dir/include" -I "$source_dir/TestEngine")
compile Imports-host "$check_tu" "${check_includes[@]}"
compile Imports-building "$check_tu" "${check_includes[@]}" -DKETTLEWORKS_BUILDING

# A missing dllimport still compiles; it shows as a reference that does not go
# through the import table (__imp_). The library's own names, exported while
# building, must not go through it.
nm=${compiler%-g++*}-nm
undefined() { "$nm" -u "$out_dir/$1.o" | awk '{ print $NF }'; }
failed=0
direct=$(undefined Imports-host | grep -v '^__imp_' || true)
if [ -n "$direct" ]; then
  echo "Not imported by a host:" $direct >&2
  failed=1
fi
building=$(undefined Imports-building)
for name in openTestEngine closeTestEngine psRead psWrite psWriteVmDisable teGetLastError; do
  if ! grep -qx "__imp__$name" <<<"$building"; then
    echo "Not imported by the library: $name" >&2
    failed=1
  fi
done
for name in getKettleworks LogWriter_trace LogWriter_getLogLevel LogWriter_setLogFilename; do
  if grep -qx "__imp__$name" <<<"$building"; then
    echo "Imported by the library that defines it: $name" >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ]

echo "=== all Windows sources compile ($compiler)"
