#!/usr/bin/env bash
# Sets up, builds, draws the sample artwork and runs the demo HUD over a test table
# under Wine on a virtual display (HUD_USE_DISPLAY=1: on your own display). Writes
# out/demo.png and prints the message lines the client received.
#   bash scripts/demo.sh i386   the shipped 32-bit build through the i386 emulator
#                               where this kernel runs no 32-bit code (out/i386/)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh native
if [ "${1:-}" = i386 ] && [ "$(bash scripts/wine-arch.sh)" = win64 ]; then
  bash scripts/i386-emulator.sh prepare
  bash scripts/build.sh win
  export HUD_WIN_BUILD=build/win HUD_WINEARCH=win32 HUD_DEMO_OUT=out/i386
  exec bash scripts/i386-emulator.sh run python3 demo/run_demo.py
fi
. scripts/wine-programs.sh
python3 demo/run_demo.py
