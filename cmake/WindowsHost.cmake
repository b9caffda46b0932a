# The Windows build (see the top-level CMakeLists.txt). Programs are linked statically, so a
# bare Wine prefix or Windows machine runs them without the MinGW runtime DLLs.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
add_link_options(-static)
find_package(Threads REQUIRED)

# Boost's header-only parts from the build machine's headers, without the rest of /usr/include.
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/boost-headers)
file(CREATE_LINK /usr/include/boost ${PROJECT_BINARY_DIR}/boost-headers/boost SYMBOLIC)
include_directories(SYSTEM ${PROJECT_BINARY_DIR}/boost-headers)

# GoogleTest built from Debian's source package; it names its targets GTest::gtest and so on.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Every program takes its arguments as UTF-8 (add ${KUVEL_UTF8_MANIFEST} to its sources).
enable_language(RC)
set(KUVEL_UTF8_MANIFEST ${PROJECT_BINARY_DIR}/utf8-manifest.rc)
file(CONFIGURE OUTPUT ${KUVEL_UTF8_MANIFEST} CONTENT "1 24 \"${PROJECT_SOURCE_DIR}/cmake/utf8.manifest\"\n")

include(cmake/KuvelModule.cmake)
enable_testing()
# ctest starts each test program through Wine; its prefix and settings come from the environment.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

add_subdirectory(src)
add_subdirectory(tools)
add_subdirectory(tests/host)
add_subdirectory(tests/app)
