#!/usr/bin/env bash
# Sets up, builds, draws the sample artwork and runs the demo HUD over a test table
# under Wine on a virtual display (HUD_USE_DISPLAY=1: on your own display). Writes
# out/demo.png and prints the message lines the client received.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh native
# As in scripts/test.sh: where the kernel cannot run 32-bit programs, the x64 build
# runs under the 64-bit Wine instead.
if [ "$(bash scripts/wine-arch.sh)" = win32 ]; then
  bash scripts/build.sh win
  export HUD_WIN_BUILD=build/win HUD_WINEARCH=win32
else
  bash scripts/build.sh win64
  export HUD_WIN_BUILD=build/win64 HUD_WINEARCH=win64
  hud_wine_bin=$(mktemp -d)
  trap 'rm -rf "$hud_wine_bin"' EXIT
  bash scripts/wine64-shims.sh "$hud_wine_bin"
  export PATH="$hud_wine_bin:$PATH"
fi
python3 demo/run_demo.py
