# The Debian package: `cpack -G DEB` in a release build gives snipcase_<version>_amd64.deb with
# what `cmake --install` installs under /usr. Its dependencies are computed by dpkg-shlibdeps
# from the libraries the program links; CPack would quietly leave them out without dpkg-dev,
# so PackageChecks.cmake refuses to build the package then.
set(CPACK_PACKAGE_NAME snipcase)
set(CPACK_PACKAGE_VENDOR "Snipcase")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${SNIPCASE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "clipboard monitor that collects every text you copy")
# Lines of at most 72 characters: the package tools show each with a leading blank, and lintian
# counts it.
set(CPACK_PACKAGE_DESCRIPTION
    "While monitoring is on, every text that any program copies is captured
and appended as a line to the pad of the selected category, a plain
UTF-8 text file, saved after every capture. Categories, duplicate
detection, a global hot key and a tray icon.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Only a web address is a home page; the default, the manual in the package, is none.
if(SNIPCASE_HOME_PAGE_URL MATCHES "^https?://")
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${SNIPCASE_HOME_PAGE_URL})
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The platform plugin that shows the window on X11 is loaded at run time, so shlibdeps cannot
# see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# A native window on Wayland needs Qt's Wayland platform; Syncthing carries the categories to the
# user's other machines.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "syncthing")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackageChecks.cmake)
include(CPack)
