# The Debian package (scripts/package.sh runs cpack): lumaflash_<version>_amd64.deb with
# the library dependencies dpkg-shlibdeps finds in the programs and Qt's translations, the
# CJK font recommended for the Japanese texts, and maintainer scripts that apply the udev
# rule at once.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumaflash)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${LF_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "update the firmware of a connected monitor over USB")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LF_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${LF_PROJECT_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own texts (the file dialog, the standard buttons) in Japanese.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-translations-l10n)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-noto-cjk)
# The synopsis line is CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Lumaflash rewrites the firmware of a computer monitor over its USB
connection: it finds the monitor among the HID devices, checks an
enciphered update file (.pnu) against it, writes the firmware while a
progress bar moves, verifies the new version and restores the settings
it changed. An update cut off midway resumes on the next start.
.
The package holds the window program, the console tools lumaflash-update,
pnutool and lumaflash-hid, a sample update file for the built-in emulated
monitor, and a udev rule that gives the user at the seat access to the
maker's monitors.")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/res/package/postinst ${PROJECT_SOURCE_DIR}/res/package/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
