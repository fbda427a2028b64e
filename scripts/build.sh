#!/usr/bin/env bash
# Builds the native core with its tests and the Windows programs.
#   scripts/build.sh [native|sanitize|win|all]   (default: all)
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
  cmake --build build/sanitize -j"$jobs" --target unit_tests
}
build_win() {
  cmake -S . -B build/win -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686-posix.cmake >/dev/null
  cmake --build build/win -j"$jobs"
}

case "$what" in
  native) build_native ;;
  sanitize) build_sanitize ;;
  win) build_win ;;
  all) build_native; build_sanitize; build_win ;;
  *) echo "usage: $0 [native|sanitize|win|all]" >&2; exit 2 ;;
esac
