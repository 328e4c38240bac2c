#!/usr/bin/env bash
# The kernel of the throw-away test guest (tests/guest/run-in-guest.sh):
# Debian's standard amd64 kernel, fetched with `apt-get download` and
# unpacked into a cache outside the build trees, never installed on the
# host. The cache keeps the kernel uncompressed (software emulation takes
# seconds to decompress it at every boot) and the two modules the device
# tests need, evdev and uinput, uncompressed as well.
#
#   guest-kernel.sh        fills the cache unless it is there (make deps)
#   guest-kernel.sh --dir  prints the cache folder
#
# The cache is $TAVROLIN_CACHE/guest-kernel, TAVROLIN_CACHE defaulting to
# ${XDG_CACHE_HOME:-~/.cache}/tavrolin, so that every clone of the project
# on a machine shares one download. Where the kernel cannot be had this
# says why on one line and exits 0: the guest tests then skip, saying so.
set -euo pipefail

cache_root="${TAVROLIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tavrolin}"
dir="$cache_root/guest-kernel"
if [ "${1:-}" = "--dir" ]; then
  echo "$dir"
  exit 0
fi
[ -f "$dir/release" ] && exit 0

META=linux-image-amd64
MODULES=(kernel/drivers/input/evdev.ko kernel/drivers/input/misc/uinput.ko)

say() { echo "guest kernel: $*" >&2; }

# The versioned package the meta-package stands for today.
resolve() {
  apt-cache depends --no-recommends --no-suggests "$META" 2>/dev/null |
    awk '$1 == "Depends:" && $2 ~ /^linux-image-[0-9]/ { print $2; exit }'
}

package="$(resolve || true)"
if [ -z "$package" ] && [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq >&2 || true
  package="$(resolve || true)"
fi
if [ -z "$package" ]; then
  say "apt cannot resolve $META (run apt-get update as root); the guest tests will skip"
  exit 0
fi

mkdir -p "$cache_root"
work="$(mktemp -d "$cache_root/.guest-kernel.XXXXXX")"
# apt downloads as the _apt user where it can, which may not reach into a
# home folder: the package goes to a temporary folder of its own.
download="$(mktemp -d)"
trap 'rm -rf "$work" "$download"' EXIT
chmod 755 "$download"
id _apt >/dev/null 2>&1 && [ "$(id -u)" -eq 0 ] && chown _apt "$download"
if ! (cd "$download" && apt-get download -qq "$package" >&2); then
  say "apt-get download $package failed; the guest tests will skip"
  exit 0
fi
deb="$(echo "$download"/*.deb)"

# Only the kernel image and the two modules, plain or xz-compressed.
mkdir "$work/unpack"
dpkg-deb --fsys-tarfile "$deb" |
  tar -x -C "$work/unpack" --wildcards --no-anchored 'boot/vmlinuz-*' "${MODULES[@]/%/*}"
release="${package#linux-image-}"
mkdir "$work/out"
for m in "${MODULES[@]}"; do
  base="$work/unpack/lib/modules/$release/$m"
  name="$(basename "$m")"
  if [ -f "$base" ]; then
    cp "$base" "$work/out/$name"
  elif [ -f "$base.xz" ]; then
    xz -dc "$base.xz" >"$work/out/$name"
  else
    say "$package has no $m; the guest tests will skip"
    exit 0
  fi
done

# The bzImage holds the kernel as one compressed stream after its
# decompressor; the uncompressed ELF boots directly (PVH entry).
vmlinuz="$work/unpack/boot/vmlinuz-$release"
extract() {
  local magic="$1" tool="$2" offset
  offset="$( (LC_ALL=C grep -abo -m1 "$magic" "$vmlinuz" || true) | cut -d: -f1 | sed -n 1p)"
  [ -n "$offset" ] || return 1
  tail -c +"$((offset + 1))" "$vmlinuz" | $tool >"$work/out/vmlinux" 2>/dev/null || true
  [ "$(head -c 4 "$work/out/vmlinux" | od -An -c | tr -d ' ')" = '177ELF' ]
}
if ! extract $'\xfd7zXZ' "xz -dc --single-stream" && ! extract $'\x1f\x8b\x08' "gzip -dc"; then
  say "cannot decompress $(basename "$vmlinuz"); booting it compressed (slower)"
  rm -f "$work/out/vmlinux"
  cp "$vmlinuz" "$work/out/vmlinuz"
fi
dpkg-deb -f "$deb" Package Version | awk '{ v = v (NR > 1 ? " " : "") $2 } END { print v }' >"$work/out/release"

# Another run may have filled the cache meanwhile: keep whichever came first.
mv -T "$work/out" "$dir" 2>/dev/null || true
[ -f "$dir/release" ] && say "$(cat "$dir/release") in $dir"
