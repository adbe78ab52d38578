#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# Quick when everything is present: one dpkg query, no network.
#   install-deps.sh            everything (./run.sh, ./test.sh)
#   install-deps.sh --python   only the driver and the Python package
set -euo pipefail

# What the driver and the Python package need (--python: a headless node,
# built with -DSELTRIX_GUI=OFF; no Qt).
PYTHON_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  libjpeg62-turbo-dev libpng-dev zlib1g-dev libopenjp2-7-dev libcurl4-openssl-dev
  libsane-dev
  pybind11-dev python3-dev python3-numpy python3-pytest
  python3-pip python3-setuptools python3-wheel python3-venv
  python3-pandas python3-dask python3-distributed python3-tqdm
)

# The rest: the workbench, its tests and the sanitizer builds.
PACKAGES=(
  "${PYTHON_PACKAGES[@]}"
  lld clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libjpeg-turbo-progs
  libopenjp2-tools
  tinyproxy
  sane-utils
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool imagemagick netpbm libimage-exiftool-perl
  libtiff-tools
  xclip
  python3-sphinx furo libjs-mathjax
  fonts-dejavu-core
  giflib-tools
  poppler-utils
  icoutils
  locales
  libwmf-bin gsfonts emf2svg librsvg2-bin
  xdg-utils
  python3-xlrd libxml2-utils
  python3-matplotlib
  slurm-wlm munge
)

case "${1:-}" in
  --python) PACKAGES=("${PYTHON_PACKAGES[@]}") ;;
  "") ;;
  *) echo "usage: install-deps.sh [--python]" >&2; exit 2 ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done

# A locale with a decimal comma, for the tests that show numbers never pass
# through the locale's notation.
comma_locale() {
  locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && return 0
  localedef -i de_DE -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1 || echo "install-deps: could not make de_DE.UTF-8" >&2
}

if [ ${#missing[@]} -eq 0 ]; then
  comma_locale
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
comma_locale
echo "install-deps: done"
