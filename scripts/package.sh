#!/usr/bin/env bash
# Builds the program in build/ with Debian's flags and the Debian package
# from it, installing whatever Debian packages are missing first. The build's messages go to stderr; stdout gets only the path
# of the finished package, so that scripts can take it:
#   deb="$(bash scripts/package.sh)"
set -euo pipefail
cd "$(dirname "$0")/.."
exec 3>&1 1>&2

source scripts/setup.sh
install_missing_packages "${packages[@]}" "${packaging_packages[@]}"

# The package is made from build/, configured as Debian builds packages (see
# configure_build): the binaries the test suite ran are the ones shipped,
# stripped by CPack. After the test command nothing is compiled again.
build=build
configure_build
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
