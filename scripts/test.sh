#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test: the native unit
# tests (plain and under ASan/UBSan), the Windows test programs under Wine, and
# the end-to-end tests of the real programs under Wine on a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/setup.sh
bash scripts/build.sh all

passed=0
failed=0
skipped=0
record() { # name status
  if [ "$2" -eq 0 ]; then passed=$((passed + 1)); echo "PASS: $1"; else failed=$((failed + 1)); echo "FAIL: $1"; fi
}
skip() { # name reason
  skipped=$((skipped + 1)); echo "SKIPPED: $1: $2"
}

# The Windows programs are 32-bit, and so is the Wine that runs them. Some kernels
# are built or booted without 32-bit support (ia32 emulation off), and nothing in
# user space can switch it on; there the Wine steps cannot run at all.
wine_can_run() { /usr/lib/wine/wine --version >/dev/null 2>&1; }
no_wine_reason="this kernel cannot run 32-bit programs, so Wine cannot start"

set +e
ctest --test-dir build/native --output-on-failure --timeout 120 -j"$(nproc)"
record "native unit tests" $?
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 build/sanitize/tests/unit/unit_tests --gtest_brief=1
record "native unit tests under ASan/UBSan" $?

if ! wine_can_run; then
  skip "Windows tests under Wine" "$no_wine_reason"
else
  (
    . scripts/wine-env.sh
    status=0
    if [ -x build/win/tests/win32/win32_tests.exe ]; then
      timeout 300 wine build/win/tests/win32/win32_tests.exe --gtest_brief=1 </dev/null || status=1
    fi
    exit $status
  )
  record "Windows tests under Wine" $?
fi

if ! compgen -G "tests/e2e/test_*.py" >/dev/null; then
  :
elif ! wine_can_run; then
  skip "end-to-end tests under Wine" "$no_wine_reason"
else
  timeout 1800 python3 -m unittest discover -s tests/e2e -p 'test_*.py' -v
  record "end-to-end tests under Wine" $?
fi
set -e

echo
echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
