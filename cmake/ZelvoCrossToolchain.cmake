# Shared part of toolchain-arm64.cmake and toolchain-arm32.cmake.
#
# ZELVO_SYSROOT (cache variable, or the environment variable of that name) is a folder
# holding the target's Debian packages unpacked (libc, Qt libraries, plugins and QML
# modules, their CMake files). Qt's code generators (moc, rcc, qmlcachegen, ...) are the
# host's, of the same Qt version. Test programs run through qemu-user with the sysroot
# as the prefix of every path they open.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${ZELVO_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${ZELVO_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ZELVO_CROSS_TRIPLE}-g++)

if(NOT ZELVO_SYSROOT AND DEFINED ENV{ZELVO_SYSROOT})
    set(ZELVO_SYSROOT "$ENV{ZELVO_SYSROOT}")
endif()
if(NOT ZELVO_SYSROOT OR NOT EXISTS "${ZELVO_SYSROOT}/usr/lib/${ZELVO_CROSS_TRIPLE}")
    message(FATAL_ERROR "ZELVO_SYSROOT must name a ${ZELVO_CROSS_TRIPLE} sysroot "
                        "(tools/cross.sh makes one), not '${ZELVO_SYSROOT}'")
endif()
set(ZELVO_SYSROOT "${ZELVO_SYSROOT}" CACHE PATH "Target sysroot (Debian packages unpacked)")
# try_compile projects read this file again and need the sysroot too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZELVO_SYSROOT)

set(CMAKE_SYSROOT "${ZELVO_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH "${ZELVO_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_LIBRARY_ARCHITECTURE ${ZELVO_CROSS_TRIPLE})

# pkg-config, where a Qt dependency asks it, reads the target's files.
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${ZELVO_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR}
    "${ZELVO_SYSROOT}/usr/lib/${ZELVO_CROSS_TRIPLE}/pkgconfig:${ZELVO_SYSROOT}/usr/share/pkgconfig")

# The host's Qt tools (Debian installs them beside the host's own Qt).
set(QT_HOST_PATH "/usr" CACHE PATH "Host Qt, whose tools generate code for the target")
if(NOT QT_HOST_PATH_CMAKE_DIR)
    execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH
                    OUTPUT_VARIABLE host_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(QT_HOST_PATH_CMAKE_DIR "/usr/lib/${host_multiarch}/cmake" CACHE PATH
        "CMake files of the host Qt")
endif()

# ctest and add_custom_command run target programs through qemu-user, which takes every
# absolute path the program opens below the sysroot first. Qt still misses its plugins
# and QML modules at their built-in paths there, so they are named.
set(qt_dir "${ZELVO_SYSROOT}/usr/lib/${ZELVO_CROSS_TRIPLE}/qt6")
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZELVO_CROSS_QEMU} -L ${ZELVO_SYSROOT}
    -E QT_PLUGIN_PATH=${qt_dir}/plugins -E QML_IMPORT_PATH=${qt_dir}/qml)
