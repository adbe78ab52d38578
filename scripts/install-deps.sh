#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# Quick when everything is present: one dpkg query, no network.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libjpeg62-turbo-dev libjpeg-turbo-progs libpng-dev zlib1g-dev
  libopenjp2-7-dev libopenjp2-tools
  libcurl4-openssl-dev tinyproxy
  libsane-dev sane-utils
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool imagemagick netpbm libimage-exiftool-perl
  libtiff-tools
  xclip
  fonts-dejavu-core
  giflib-tools
  poppler-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
if ! $SUDO apt-get install -y --no-install-recommends "${missing[@]}" >/tmp/seltrix-apt.log 2>&1; then
  $SUDO apt-get update >/tmp/seltrix-apt-update.log 2>&1
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}" >/tmp/seltrix-apt.log 2>&1 || {
    echo "install-deps: apt-get install failed; see /tmp/seltrix-apt.log" >&2
    tail -20 /tmp/seltrix-apt.log >&2
    exit 1
  }
fi
echo "install-deps: done"
