#!/usr/bin/env bash
# Builds the native core with its tests and the Windows programs.
#   scripts/build.sh [native|sanitize|win|win64|all]   (default: all; all leaves out win64)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
what=${1:-all}

build_native() {
  cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build/native -j"$jobs"
}
build_sanitize() {
  cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHUD_SANITIZE=ON -DHUD_BENCHMARKS=OFF >/dev/null
  # The fuzz targets too: their replay of the saved inputs runs under the sanitizers.
  cmake --build build/sanitize -j"$jobs" --target unit_tests $(fuzz_targets)
}
fuzz_targets() {
  for source in fuzz/fuzz_*.cpp; do basename "$source" .cpp; done
}
build_win() {
  cmake -S . -B build/win -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686-posix.cmake >/dev/null
  cmake --build build/win -j"$jobs"
}

# The Windows programs built for x64, only to run the Windows tests under the
# 64-bit Wine on kernels that cannot run 32-bit code; what ships is build/win.
build_win64() {
  cmake -S . -B build/win64 -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64-posix.cmake >/dev/null
  cmake --build build/win64 -j"$jobs"
}

case "$what" in
  native) build_native ;;
  sanitize) build_sanitize ;;
  win) build_win ;;
  win64) build_win64 ;;
  all) build_native; build_sanitize; build_win ;;
  *) echo "usage: $0 [native|sanitize|win|win64|all]" >&2; exit 2 ;;
esac
