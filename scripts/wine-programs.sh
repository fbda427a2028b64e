#!/usr/bin/env bash
# Source this to build the Windows programs that this machine's Wine can run and
# to point the Python harness at them: the 32-bit build under the 32-bit Wine, or,
# where the kernel cannot run 32-bit programs, the x64 build under the 64-bit Wine.
# Exports HUD_WIN_BUILD and HUD_WINEARCH (and puts 64-bit "wine" shims on PATH).
if [ "$(bash scripts/wine-arch.sh)" = win32 ]; then
  bash scripts/build.sh win
  export HUD_WIN_BUILD=build/win HUD_WINEARCH=win32
else
  echo "This kernel cannot run 32-bit programs: the Windows programs run as the x64 build under the 64-bit Wine (and the 32-bit build through the i386 emulator, where scripts/test.sh can have it)."
  bash scripts/build.sh win64
  export HUD_WIN_BUILD=build/win64 HUD_WINEARCH=win64
  hud_wine_bin=$(mktemp -d)
  trap 'rm -rf "$hud_wine_bin"' EXIT
  bash scripts/wine64-shims.sh "$hud_wine_bin"
  export PATH="$hud_wine_bin:$PATH"
fi
