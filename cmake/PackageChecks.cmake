# Read by cpack before it builds a package (CPACK_PROJECT_CONFIG_FILE).
if(CPACK_GENERATOR STREQUAL "DEB")
    # Without dpkg-shlibdeps CPack only warns and builds a package that depends on nothing.
    find_program(SNIPCASE_DPKG_SHLIBDEPS dpkg-shlibdeps)
    if(NOT SNIPCASE_DPKG_SHLIBDEPS)
        message(FATAL_ERROR "dpkg-shlibdeps not found: install dpkg-dev to build the Debian "
                            "package with its dependencies")
    endif()
endif()
