#!/usr/bin/env bash
# Makes a kernel that refuses 32-bit x86 (i386) programs run them through
# QEMU's user-mode emulator, so that the 32-bit Windows programs users
# receive can be tested under the 32-bit Wine on any machine:
#  - qemu-user from bookworm-backports (10.x): bookworm's own 7.2 ignores
#    MAP_FIXED_NOREPLACE, and every Wine process then spends over 40 s
#    reserving memory. The suite is added as one more apt source on the
#    Debian mirror the machine already uses;
#  - binfmt_misc mounted when it is not, and the i386 ELF magic registered
#    with the static qemu-i386 and the F flag (the interpreter is opened
#    once, so it works in every mount namespace and chroot), only where no
#    handler exists for it yet.
# Needs root (or sudo). Exits 0 when i386 programs run afterwards, 1 when
# they cannot be made to, saying why.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/apt-packages.sh

if tools/kernel-runs-i386.sh; then
  exit 0
fi
if [ -n "$sudo" ] && ! sudo -n true 2>/dev/null; then
  echo "enable-i386-emulation: i386 emulation needs root (or sudo without a password)" >&2
  exit 1
fi

# The Debian mirror of the machine's own bookworm source.
mirror=$(
  { grep -hs '^URIs:' /etc/apt/sources.list.d/*.sources | awk '{print $2}'
    grep -hs '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list | awk '{print $2}'
  } | grep -v -- '-security' | grep -m1 '/debian/\?$' || true
)
mirror=${mirror:-http://deb.debian.org/debian}
list=/etc/apt/sources.list.d/pilvane-bookworm-backports.sources
if ! grep -rqs 'bookworm-backports' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  printf 'Types: deb\nURIs: %s\nSuites: bookworm-backports\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$mirror" | $sudo tee "$list" >/dev/null
  $sudo apt-get update -qq
fi
if ! dpkg-query -W -f='${Version}' qemu-user 2>/dev/null | grep -q '^1:\(9\|[1-9][0-9]\)\.'; then
  echo "Installing: qemu-user (bookworm-backports)"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq -t bookworm-backports qemu-user
fi

binfmt=/proc/sys/fs/binfmt_misc
if [ ! -e "$binfmt/register" ]; then
  $sudo mount -t binfmt_misc binfmt_misc "$binfmt" ||
    { echo "enable-i386-emulation: binfmt_misc cannot be mounted here" >&2; exit 1; }
fi
# QEMU's own magic and mask for i386 ELF programs.
conf=/usr/share/qemu/binfmt.d/qemu-i386.conf
IFS=: read -r _ _ _ _ magic mask _ < "$conf"
hex=${magic//\\x/}
handled=no
for entry in "$binfmt"/*; do
  case $(basename "$entry") in register | status) continue ;; esac
  if grep -qx 'enabled' "$entry" && grep -qx "magic $hex" "$entry"; then
    handled=yes
  fi
done
if [ "$handled" = no ]; then
  printf ':pilvane-i386:M::%s:%s:/usr/bin/qemu-i386:F' "$magic" "$mask" | $sudo tee "$binfmt/register" >/dev/null
fi

if ! tools/kernel-runs-i386.sh; then
  echo "enable-i386-emulation: i386 programs still do not run" >&2
  exit 1
fi
echo "enable-i386-emulation: i386 programs run through $(qemu-i386 --version | head -n 1)"
