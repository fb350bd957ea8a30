# A release build takes the compiler and linker flags Debian builds its own packages with,
# hardening included (fortified functions, stack protector, read-only relocations resolved at
# start-up): the flags dpkg-buildflags gives with DEB_BUILD_MAINT_OPTIONS=hardening=+all.
# Sanitizer and fuzzing builds bring instrumentation of their own and are left alone.
option(SNIPCASE_DEB_BUILDFLAGS "Use Debian's build flags (hardening) in a Release build" ON)
if(SNIPCASE_DEB_BUILDFLAGS AND CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT SNIPCASE_SANITIZE
   AND NOT SNIPCASE_TSAN AND NOT SNIPCASE_FUZZ)
    find_program(SNIPCASE_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
    foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
        # From the source folder, so that the file-prefix map names it.
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${SNIPCASE_DPKG_BUILDFLAGS} --get ${kind}
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
            OUTPUT_VARIABLE deb_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE
            COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
    # In front of the flags of the build type, so that Release's own optimisation level stays.
    set(CMAKE_C_FLAGS "${deb_CPPFLAGS} ${deb_CFLAGS} ${CMAKE_C_FLAGS}")
    set(CMAKE_CXX_FLAGS "${deb_CPPFLAGS} ${deb_CXXFLAGS} ${CMAKE_CXX_FLAGS}")
    foreach(kind EXE SHARED MODULE)
        set(CMAKE_${kind}_LINKER_FLAGS "${deb_LDFLAGS} ${CMAKE_${kind}_LINKER_FLAGS}")
    endforeach()
endif()
