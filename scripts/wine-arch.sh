#!/usr/bin/env bash
# Prints the Wine architecture the Windows programs are tested under here:
# "win32" where the kernel runs 32-bit programs itself, else "win64" (the x64
# build under the 64-bit Wine). A 32-bit Wine run through a user-mode emulator
# registered for i386 programs starts, but takes many minutes for what takes a
# second natively, so it counts as unable.
for entry in /proc/sys/fs/binfmt_misc/*; do
  [ -f "$entry" ] || continue
  if grep -qx enabled "$entry" 2>/dev/null && grep -q '^interpreter .*qemu-i386' "$entry" 2>/dev/null; then
    echo win64
    exit 0
  fi
done
if /usr/lib/wine/wine --version >/dev/null 2>&1; then echo win32; else echo win64; fi
