# The 32-bit board (ARMv7, hard float): Debian's cross compiler, the board's Qt from a
# sysroot of Debian's armhf packages, tests under qemu-user. tools/cross.sh makes the sysroot.
set(ZELVO_CROSS_TRIPLE arm-linux-gnueabihf)
set(ZELVO_CROSS_PROCESSOR armv7l)
set(ZELVO_CROSS_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/ZelvoCrossToolchain.cmake)

# GCC notes at every Qt value type passed by value that its ARM calling convention
# changed in GCC 9; everything here is built by one GCC, so the notes say nothing.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")
