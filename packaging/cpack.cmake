# The Debian package: `cpack -G DEB` in a build configured with the prefix /usr
# (scripts/package.sh does both). Depends is computed from the programs' shared
# libraries by dpkg-shlibdeps; what they load by name at run time is added here.

set(CURRENTSENSE_MAINTAINER "currentsense maintainers <maintainers@currentsense.example.com>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME currentsense)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${CURRENTSENSE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.example.com")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "front panel for the EVK21 current-sense evaluation board")
# Lines as the control file shows them: Debian tools do not wrap them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[
currentsense is the desktop front panel of the EVK21 evaluation board, which
carries six current-sense circuits and a 16-channel delta-sigma converter
behind an FTDI USB controller. It identifies the board, scans the converter
and shows the load current and voltage of each chosen circuit in readouts
coloured by their limits, guides the jumper setting of circuit 3's gain and
lets each circuit be calibrated. Readings can be recorded to CSV files, also
without a window by the headless logger.

A simulated board is built in (currentsense --simulate), and evk21-sim plays
the board's USB controller on a pseudo-terminal. The package's udev rule lets
the logged-in user open the board without root.]])
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its display plugins (xcb, wayland) by name, so no library names
# them; without them the window cannot open. libmosquitto is loaded by name
# too, when MQTT is asked for. The substitutes for the fonts the panel was
# drawn with keep its captions inside their boxes.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libmosquitto1 (>= 2.0)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, fonts-dejavu-core")

set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_SOURCE_DIR}/debian/postinst
    ${CMAKE_CURRENT_SOURCE_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Independent of the umask of whoever builds the package.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

include(CPack)
