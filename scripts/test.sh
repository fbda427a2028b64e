#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test: the native unit
# tests (plain and under ASan/UBSan), the Windows test programs under Wine, and
# the end-to-end tests of the real programs under Wine on a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/setup.sh
bash scripts/build.sh all

# The 32-bit Wine needs a kernel that runs 32-bit programs. Where it cannot, the
# Windows tests run as the x64 build under the 64-bit Wine (scripts/wine-env.sh
# makes the same choice and names the folder in HUD_WIN_BUILD).
if [ "$(bash scripts/wine-arch.sh)" = win32 ]; then
  export HUD_WIN_BUILD=build/win
else
  echo "This kernel cannot run 32-bit programs: the Windows tests run as the x64 build under the 64-bit Wine."
  bash scripts/build.sh win64
  export HUD_WIN_BUILD=build/win64 HUD_WINEARCH=win64
  hud_wine_bin=$(mktemp -d)
  trap 'rm -rf "$hud_wine_bin"' EXIT
  bash scripts/wine64-shims.sh "$hud_wine_bin"
  export PATH="$hud_wine_bin:$PATH"
fi

passed=0
failed=0
record() { # name status
  if [ "$2" -eq 0 ]; then passed=$((passed + 1)); echo "PASS: $1"; else failed=$((failed + 1)); echo "FAIL: $1"; fi
}

set +e
ctest --test-dir build/native --output-on-failure --timeout 120 -j"$(nproc)"
record "native unit tests" $?
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 build/sanitize/tests/unit/unit_tests --gtest_brief=1
record "native unit tests under ASan/UBSan" $?

(
  . scripts/wine-env.sh
  tests="$HUD_WIN_BUILD/tests/win32/win32_tests.exe"
  [ -x "$tests" ] || { echo "missing $tests" >&2; exit 1; }
  timeout 300 wine "$tests" --gtest_brief=1 </dev/null
)
record "Windows tests under Wine" $?

if compgen -G "tests/e2e/test_*.py" >/dev/null; then
  timeout 1800 python3 -m unittest discover -s tests/e2e -p 'test_*.py' -v
  record "end-to-end tests under Wine" $?
fi
set -e

echo
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
