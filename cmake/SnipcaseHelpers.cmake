# snipcase_folder_library(NAME [DEPS ...]): a static library of every .cpp in the current folder.
function(snipcase_folder_library name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# snipcase_folder_sources(TARGET [DEPS ...]): adds every .cpp of the current folder to a library
# made in a parent folder. A library that spans folders (platform/ with x11/ and wayland/) has one
# such call in each subfolder: the library's own glob sees only its own folder. The subfolder's
# headers and its DEPS stay the library's own (PRIVATE): the layers above see only what the
# parent folder's headers declare, so that no display system's headers reach them.
function(snipcase_folder_sources target)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    target_sources(${target} PRIVATE ${sources})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS})
endfunction()

# snipcase_display_backend(TARGET x11|wayland ...): for a test, test helper or benchmark that
# drives a display system's code in platform/ directly: its folder on the include path, and its
# client library linked.
function(snipcase_display_backend target)
    foreach(backend ${ARGN})
        if(backend STREQUAL "x11")
            target_link_libraries(${target} PRIVATE PkgConfig::XCB)
        elseif(backend STREQUAL "wayland")
            target_link_libraries(${target} PRIVATE PkgConfig::WAYLAND_CLIENT)
        else()
            message(FATAL_ERROR "snipcase_display_backend: no display system named ${backend}")
        endif()
        target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/platform/${backend})
    endforeach()
endfunction()

# snipcase_test_suite(NAME DEPS ... [MAIN file] [ENV ...] [LABELS ...] [RESOURCE_LOCK name]): one GoogleTest executable from every test_*.cpp
# in the current folder, registered test by test with CTest.
function(snipcase_test_suite name)
    cmake_parse_arguments(ARG "" "MAIN;RESOURCE_LOCK" "DEPS;ENV;LABELS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
    if(NOT sources)
        return()
    endif()
    file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support_*.cpp)
    add_executable(${name} ${sources} ${helpers})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests/common)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock)
    # Suites that need a QApplication bring their own main (MAIN file); the others use gtest's.
    if(ARG_MAIN)
        target_sources(${name} PRIVATE ${ARG_MAIN})
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    # Empty values vanish from the flattened property list and shift the pairs after them, so
    # only the properties that have a value are passed.
    set(properties TIMEOUT 300)
    if(ARG_ENV)
        list(APPEND properties ENVIRONMENT "${ARG_ENV}")
    endif()
    if(ARG_LABELS)
        list(APPEND properties LABELS "${ARG_LABELS}")
    endif()
    # Tests that share one resource (the test command's X display and its clipboard) run one at
    # a time, even under ctest -j.
    if(ARG_RESOURCE_LOCK)
        list(APPEND properties RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ${properties})
endfunction()

# Adds every immediate subfolder that has a CMakeLists.txt (suites with their own environment,
# such as X11 or ThreadSanitizer tests, live in subfolders).
function(snipcase_add_subfolders)
    file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(child ${children})
        if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()
