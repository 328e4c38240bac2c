#!/usr/bin/env bash
# Files that are not what they seem, and saves that cannot succeed, as the
# runner meets them: a FIFO or a device in place of each file read at
# start-up is read as a bad file and never hangs; a save never writes
# through a link at its temporary name; a save on a full or read-only file
# system keeps the old file, names it on standard error and ends the
# power-off with status 3.
set -euo pipefail
sim="$1"; filesystem="$2"
work="$(mktemp -d)"
trap 'umount -l "$work/mnt" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; [ -f "$work/err" ] && cat "$work/err"; exit 1; }

# A model without a name: it is saved (with its name Model1) at power-off.
unnamed_model='mixermode=Advanced
[radio]
protocol=None
'

# Fresh copy of the shipped root in $work/$1; sets `root`.
fresh_root() {
  rm -rf "${work:?}/$1"; mkdir -p "$work/$1"
  cp -r "$filesystem" "$work/$1/"
  root="$work/$1/filesystem/koraxt5-QS"
}

# Runs the runner on $work/$1 with standard input $2 under a time limit;
# sets `status`.
run() {
  status=0
  printf '%b' "$2" | timeout 30 "$sim" --root "$work/$1" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" != 124 ] || fail "$1: the runner hangs"
}

# 1. Each file read at start-up replaced by a FIFO, /dev/zero, /dev/urandom
# or a folder: start-up completes, the file is named on standard error.
for file in tx.ini hardware.ini media/sound.ini media/config.ini models/model1.ini layout/default.ini; do
  for kind in fifo zero urandom folder; do
    fresh_root r
    # layout/default.ini is read for a model without a layout of its own.
    [ "$file" = layout/default.ini ] && printf '%s' "$unnamed_model" >"$root/models/model1.ini"
    rm -rf "${root:?}/$file"
    case $kind in
      fifo) mkfifo "$root/$file" ;;
      zero) ln -s /dev/zero "$root/$file" ;;
      urandom) ln -s /dev/urandom "$root/$file" ;;
      folder) mkdir "$root/$file" ;;
    esac
    run r "wait 1000\nchannels\n"
    [ "$status" = 0 ] || fail "$file as $kind: status $status"
    grep -q "^Ch16 " "$work/out" || fail "$file as $kind: no channels printed"
    grep -q "$file: .*read as a bad file" "$work/err" || fail "$file as $kind: not reported"
  done
done

# 2. The save's temporary name taken by a link to a file outside the root,
# a dangling link, a folder or a FIFO: the model is saved as a regular file
# and nothing outside the root is written or created.
for kind in link dangling folder fifo; do
  fresh_root s
  printf '%s' "$unnamed_model" >"$root/models/model1.ini"
  echo "outside" >"$work/outside"
  rm -f "$work/created"
  case $kind in
    link) ln -s "$work/outside" "$root/models/model1.ini.tmp" ;;
    dangling) ln -s "$work/created" "$root/models/model1.ini.tmp" ;;
    folder) mkdir "$root/models/model1.ini.tmp" ;;
    fifo) mkfifo "$root/models/model1.ini.tmp" ;;
  esac
  run s "wait 500\npower\n"
  [ "$status" = 0 ] || fail "temporary $kind: status $status"
  [ "$(cat "$work/outside")" = outside ] || fail "temporary $kind: the file outside was written"
  [ ! -e "$work/created" ] || fail "temporary $kind: a file outside was created"
  [ -f "$root/models/model1.ini" ] && [ ! -L "$root/models/model1.ini" ] || fail "temporary $kind: model1.ini is no regular file"
  grep -q '^name=Model1$' "$root/models/model1.ini" || fail "temporary $kind: not saved"
  [ ! -e "$root/models/model1.ini.tmp" ] || fail "temporary $kind: left behind"
done

# 3. The model file is a folder: nothing can replace it.
fresh_root d
rm "$root/models/model1.ini"; mkdir "$root/models/model1.ini"
run d "wait 500\npower\n"
[ "$status" = 3 ] || fail "model a folder: status $status"
grep -q "models/model1.ini: not saved: " "$work/err" || fail "model a folder: not reported"
[ -d "$root/models/model1.ini" ] || fail "model a folder: replaced"

# 4. A full and a read-only file system, on a small tmpfs of a mount
# namespace of our own; the close box's "Save & Exit" fails the same way.
# The model is saved as 7 kB, of which only the first 4 kB find room on the
# full disk.
big_model="$(
  printf 'mixermode=Advanced\n[radio]\nprotocol=None\nnum_channels=16\n'
  for c in $(seq 16); do
    printf '[channel%d]\ntemplate=complex\n' "$c"
    for m in 1 2 3 4; do
      printf '[mixer]\nsrc=AIL\ndest=Ch%d\nswitch=FMODE%d\nscalar=50\noffset=5\nmuxtype=add\ncurvetype=EXPO\npoints=25,%d\n' \
        "$c" $((m % 3)) "$m"
    done
  done
)
"
if ! unshare -rm true 2>/dev/null; then
  echo "hostile files: no mount namespace here, full and read-only file systems not tried"
  exit 0
fi
mkdir "$work/mnt"
for case in full:power readonly:power full:close; do
  fs="${case%%:*}"; how="${case##*:}"
  input="wait 500\npower\n"; [ "$how" = close ] && input="wait 500\nclose save\n"
  status=0
  printf '%b' "$input" | unshare -rm bash -c '
    set -e
    work="$1"; filesystem="$2"; sim="$3"; fs="$4"; model="$5"
    mount -t tmpfs -o size=1m tmpfs "$work/mnt"
    cp -r "$filesystem" "$work/mnt/"
    printf "%s" "$model" >"$work/mnt/filesystem/koraxt5-QS/models/model1.ini"
    if [ "$fs" = full ]; then
      dd if=/dev/zero of="$work/mnt/filler" bs=4k 2>/dev/null || true
      truncate -s -4K "$work/mnt/filler"
    else
      mount -o remount,ro "$work/mnt"
    fi
    status=0
    timeout 30 "$sim" --root "$work/mnt" >"$work/out" 2>"$work/err" || status=$?
    cp "$work/mnt/filesystem/koraxt5-QS/models/model1.ini" "$work/after"
    exit $status' _ "$work" "$filesystem" "$sim" "$fs" "$big_model" || status=$?
  [ "$status" = 3 ] || fail "$fs file system, $how: status $status"
  grep -q "models/model1.ini: not saved: " "$work/err" || fail "$fs file system, $how: not reported"
  [ "$(cat "$work/after")" = "$(printf %s "$big_model")" ] || fail "$fs file system, $how: the old file changed"
  [ "$fs" = readonly ] || grep -q "models/model1.ini: not saved: No space left on device" "$work/err" \
    || fail "full file system: not the reason"
done
echo "hostile files: all checks passed"
