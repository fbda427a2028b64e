#!/usr/bin/env bash
# The shipped 32-bit programs on a kernel that runs no 32-bit code itself: the
# 32-bit Wine runs through QEMU's user-mode i386 emulator, registered for i386
# programs only inside a private user + mount namespace (the kernel's binfmt_misc
# is per user namespace since Linux 6.7). Nothing outside the project's folders
# changes: a global registration would make every other Wine on the machine pick
# the 32-bit loader.
#
#   scripts/i386-emulator.sh prepare     fetch the emulator (kept in the cache
#                                        folder), build the trap-number fix and
#                                        check that the 32-bit Wine starts; where
#                                        it cannot, say why in one line, exit 1
#   scripts/i386-emulator.sh run CMD...  CMD inside the namespace: every i386
#                                        program it starts (Wine's re-execs and
#                                        the Windows programs) runs emulated
#
# Only QEMU 8.1 or newer will do: older ones spend about a minute of CPU in every
# Wine start. Debian 12 has it in bookworm-backports, fetched with apt-get download
# through a private apt state and unpacked with dpkg-deb; nothing is installed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
self=$root/scripts/i386-emulator.sh

cache=${HUD_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/glimmerstackhud}/qemu-user
qemu=$cache/usr/bin/qemu-i386
work=$root/build/i386-emulator
# Named through ld.so's $LIB, so that each loader finds its own class: the i386
# one the fix, the x86-64 one (wineserver and other native programs started in the
# namespace inherit the variable) an empty library instead of an error line.
trap_fix_preload=$work/'$LIB'/trap-number.so
trap_fix=$work/lib/i386-linux-gnu/trap-number.so
native_stand_in=$work/lib/x86_64-linux-gnu/trap-number.so

# i386 ELF executables and shared objects (e_type 2 or 3, e_machine 3), as QEMU's
# own binfmt configuration matches them.
elf_magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
elf_mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

unavailable() {
  echo "The 32-bit route is skipped: $* (the x64 build under the 64-bit Wine is tested instead)."
  exit 1
}

qemu_is_recent() {
  local version
  version=$(timeout 20 "$qemu" --version 2>/dev/null | sed -n 's/^qemu-i386 version \([0-9]*\)\.\([0-9]*\).*/\1 \2/p')
  [ -n "$version" ] || return 1
  set -- $version
  [ "$1" -gt 8 ] || { [ "$1" -eq 8 ] && [ "$2" -ge 1 ]; }
}

fetch_qemu() {
  local apt=$cache.apt uri
  rm -rf "$apt"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
  # The Debian archive this machine already uses, its backports suite.
  uri=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
  if [ -z "$uri" ]; then
    uri=$(awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' \
      /etc/apt/sources.list 2>/dev/null || true)
  fi
  [ -n "$uri" ] || return 1
  echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri bookworm-backports main" >"$apt/sources.list"
  local options=(-o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
                 -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" -o APT::Architectures::=amd64
                 -o APT::Sandbox::User=root -o Acquire::Retries=2)
  timeout 300 apt-get "${options[@]}" update -qq >/dev/null 2>&1 || return 1
  (cd "$apt" && timeout 300 apt-get "${options[@]}" download -qq qemu-user/bookworm-backports >/dev/null 2>&1) || return 1
  rm -rf "$cache"
  dpkg-deb -x "$apt"/qemu-user_*.deb "$cache" || return 1
  rm -rf "$apt"
}

build_trap_fix() {
  local source=$root/scripts/i386/trap-number.c
  [ "$trap_fix" -nt "$source" ] && [ -f "$native_stand_in" ] && return 0
  command -v i686-linux-gnu-gcc >/dev/null || return 1
  mkdir -p "$(dirname "$trap_fix")" "$(dirname "$native_stand_in")"
  i686-linux-gnu-gcc -O2 -Wall -Wextra -shared -fPIC -o "$trap_fix" "$source" -ldl &&
    gcc -shared -fPIC -o "$native_stand_in" -x c /dev/null
}

# Runs "$@" in a new user + mount namespace with the emulator registered there.
in_namespace() {
  mkdir -p "$work/binfmt"
  QEMU_SET_ENV="LD_PRELOAD=$trap_fix_preload" HUD_I386_EMULATED=1 \
    unshare --user --map-root-user --mount --fork --kill-child=SIGTERM bash "$self" inside "$@"
}

case ${1:-} in
  prepare)
    if [ "$(uname -m)" != x86_64 ]; then unavailable "this is not an x86-64 machine"; fi
    [ -x /usr/lib/wine/wine ] || unavailable "the 32-bit Wine is not installed"
    if ! qemu_is_recent; then
      fetch_qemu >/dev/null 2>&1 || unavailable "QEMU's user-mode emulator (8.1 or newer, bookworm-backports) could not be fetched"
      qemu_is_recent || unavailable "the fetched QEMU is older than 8.1"
    fi
    build_trap_fix || unavailable "the trap-number fix could not be built (gcc-i686-linux-gnu missing?)"
    # Checks user namespaces, a binfmt_misc of their own (Linux 6.7) and the loader at once.
    if ! out=$(timeout 120 bash "$self" run /usr/lib/wine/wine --version 2>&1); then
      unavailable "the 32-bit Wine does not start through the emulator in a private namespace (needs Linux 6.7+ and user namespaces): $(echo "$out" | tail -n1)"
    fi
    echo "The 32-bit route: $out through $("$qemu" --version | head -n1), registered in a private namespace."
    ;;
  run)
    shift
    [ $# -gt 0 ] || { echo "usage: $0 run CMD..." >&2; exit 2; }
    in_namespace "$@"
    ;;
  inside)
    # Here in the namespace: a binfmt_misc of its own, where the F flag opens the
    # emulator now, so later execs find it from any mount namespace.
    shift
    mount -t binfmt_misc binfmt_misc "$work/binfmt"
    printf ':hud-i386:M::%s:%s:%s:F' "$elf_magic" "$elf_mask" "$qemu" >"$work/binfmt/register"
    exec "$@"
    ;;
  *)
    echo "usage: $0 prepare | run CMD..." >&2
    exit 2
    ;;
esac
