#!/usr/bin/env bash
# Installs what the build needs from Debian 12's packages (only what is
# missing), then configures and builds into build/.
# Sourced by another script, it only defines the package lists and
# install_missing_packages, and leaves the shell where it was.

packages=(
  cmake g++ make ninja-build pkg-config git ccache mold dpkg-dev
  qt6-base-dev qt6-serialport-dev qt6-qpa-plugins libgl-dev
  libftdi1-dev
  libqcustomplot-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation2 fonts-dejavu-core
  xvfb xauth imagemagick xdotool
  clang libclang-rt-14-dev clang-format clang-tidy
  locales
  libmosquitto-dev
  mosquitto mosquitto-clients victoria-metrics
  python3 python3-pyvisa python3-pyvisa-py lxi-tools
  chromium python3-websocket python3-prometheus-client
)

# What scripts/package.sh needs on top: file, with which CPack computes
# Depends (through dpkg-shlibdeps), and the checkers of the finished package.
packaging_packages=(
  file
  lintian appstream desktop-file-utils
)

# What the peer benchmarks run beside our programs (bench/peers.sh, bench/lookback_vs_pandas.sh), installed by them.
bench_packages=(sigrok-cli python3-pandas pulseview strace xvfb xdotool)

# New build folders use Ninja (a folder configured before keeps its
# generator): it schedules the whole tree's work at once, where make walks the
# folders.
export CMAKE_GENERATOR="${CMAKE_GENERATOR:-Ninja}"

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

# Configures build/: the program as Debian builds its packages (-O2 -g with
# the hardening flags: fortified functions, stack protector, read-only
# relocations, immediate binding, PIE), installed under /usr. The tests run
# on the very binaries that scripts/package.sh packages, so a fresh machine
# compiles the program once for both.
configure_build() {
  # Source paths stay absolute (no prefix maps), so that a debugger and
  # the tests' own __FILE__ find the sources.
  local -x DEB_BUILD_MAINT_OPTIONS="hardening=+all reproducible=-fixfilepath,-fixdebugpath"
  local cxxflags ldflags
  cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(DEB_CXXFLAGS_MAINT_STRIP="-g -O2" dpkg-buildflags --get CXXFLAGS)"
  ldflags="$(dpkg-buildflags --get LDFLAGS)"
  # The build type gives -O2 -g; CMake does not read CPPFLAGS, so they travel
  # with the compiler flags.
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" >/dev/null
}

[[ "${BASH_SOURCE[0]}" == "$0" ]] || return 0

set -euo pipefail
cd "$(dirname "$0")/.."
install_missing_packages "${packages[@]}"
configure_build
cmake --build build -j"$(nproc)"
