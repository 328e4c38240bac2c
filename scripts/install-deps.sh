#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the emulator need,
# but only those that are missing, so repeated runs are fast and quiet; then
# the test guest's kernel into its cache (scripts/guest-kernel.sh).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

PACKAGES=(
  build-essential cmake pkg-config dpkg-dev
  libfltk1.3-dev portaudio19-dev libpng-dev libevdev-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  xvfb xdotool imagemagick x11-apps x11-utils libx11-dev sox alsa-utils libasound2-plugins
  qemu-system-x86 busybox-static xz-utils
)

install_missing() {
  # One query for all of them: the usual case, everything installed, is quick.
  installed="$(dpkg-query -W -f='${Status}\n' "${PACKAGES[@]}" 2>/dev/null | grep -c "install ok installed" || true)"
  [ "$installed" = "${#PACKAGES[@]}" ] && return 0

  missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  echo "installing: ${missing[*]}" >&2
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq >&2
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

install_missing
bash "$here/guest-kernel.sh"
