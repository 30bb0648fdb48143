# Read by cpack once per generator: the installer is named as a download page
# shows it, beside the zip.
if(CPACK_GENERATOR STREQUAL "NSIS")
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()

# The .deb for Debian 12 and Ubuntu 24.04 or later: the program, its desktop
# entry and icons, depending on the Qt 6 packages its libraries come from
# (dpkg-shlibdeps reads them off the executable). Wayland sessions want Qt's
# Wayland plugin; without it Qt falls back to XWayland.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    # The maintainer is CPACK_PACKAGE_CONTACT and the homepage the
    # project's (CMakeLists.txt).
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # A tool for a game, not a game.
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
    # Below the summary line, which cpack puts first.
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Velmora changes the lines of eight vehicles in the game's
data/default.ide so that they drive around the city like any other car,
keeping a copy of the file and everything else in it as it was. It finds
the game in every Steam library, in Wine prefixes and in Lutris' prefixes.")
    set(CPACK_STRIP_FILES ON)
endif()
