#!/usr/bin/env bash
# Prints the Wine architecture the Windows programs are tested under here:
# "win32" where the kernel runs 32-bit programs itself, or inside the private
# namespace of scripts/i386-emulator.sh, else "win64" (the x64 build under the
# 64-bit Wine). An emulator registered for i386 programs machine-wide (such as
# Debian 12's qemu-user-static 7.2) counts as unable: through it every Wine start
# takes about a minute.
if [ "${HUD_I386_EMULATED:-0}" = 1 ]; then
  echo win32
  exit 0
fi
for entry in /proc/sys/fs/binfmt_misc/*; do
  [ -f "$entry" ] || continue
  if grep -qx enabled "$entry" 2>/dev/null && grep -q '^interpreter .*qemu-i386' "$entry" 2>/dev/null; then
    echo win64
    exit 0
  fi
done
if timeout 60 /usr/lib/wine/wine --version >/dev/null 2>&1; then echo win32; else echo win64; fi
