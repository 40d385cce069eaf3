#!/usr/bin/env bash
# Installs what the build needs from Debian 12's packages (only what is
# missing), then configures and builds into build/.
# Sourced by another script, it only defines the package lists and
# install_missing_packages, and leaves the shell where it was.

packages=(
  cmake g++ make pkg-config git ccache
  qt6-base-dev qt6-serialport-dev qt6-qpa-plugins libgl-dev
  libftdi1-dev
  libqcustomplot-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation2 fonts-dejavu-core
  xvfb xauth imagemagick
  clang libclang-rt-14-dev clang-format
  locales
  libmosquitto-dev
  mosquitto mosquitto-clients victoria-metrics
  python3 python3-pyvisa python3-pyvisa-py lxi-tools
)

# What scripts/package.sh needs on top: dpkg-shlibdeps (dpkg-dev) and file,
# with which CPack computes Depends, and the checkers of the finished package.
packaging_packages=(
  dpkg-dev file
  lintian appstream desktop-file-utils
)

# What bench/peers.sh runs beside the logger, installed by that script.
bench_packages=(sigrok-cli)

# Installs those of the named Debian packages that are not installed yet.
install_missing_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

[[ "${BASH_SOURCE[0]}" == "$0" ]] || return 0

set -euo pipefail
cd "$(dirname "$0")/.."
install_missing_packages "${packages[@]}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
