#!/usr/bin/env bash
# Builds the program for release in build-release/ (no tests, no benchmarks)
# and the Debian package from it, installing whatever Debian packages are
# missing first. The build's messages go to stderr; stdout gets only the path
# of the finished package, so that scripts can take it:
#   deb="$(bash scripts/package.sh)"
set -euo pipefail
cd "$(dirname "$0")/.."
exec 3>&1 1>&2

source scripts/setup.sh
install_missing_packages "${packages[@]}" "${packaging_packages[@]}"

# Debian's hardening flags (fortified functions, stack protector, read-only
# relocations, immediate binding, PIE), as a Debian-built package gets them.
# CMake does not read CPPFLAGS, so they travel with the compiler flags; the
# build type chooses the optimisation and -g is left out, since the package is
# stripped anyway.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export DEB_CXXFLAGS_MAINT_STRIP="-g -O2"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"

build=build-release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCURRENTSENSE_BUILD_TESTS=OFF -DCURRENTSENSE_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
cmake --build "$build" -j"$(nproc)"

# A fresh folder, so that the one package in it is the one just made.
out="$build/packages"
rm -rf "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out"
debs=("$out"/*.deb)
if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "package.sh: expected one package in $out, found: ${debs[*]}"
  exit 1
fi
realpath "${debs[0]}" >&3
