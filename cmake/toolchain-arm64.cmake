# The 64-bit board (aarch64): Debian's cross compiler, the board's Qt from a sysroot of
# Debian's arm64 packages, tests under qemu-user. tools/cross.sh makes the sysroot.
set(ZELVO_CROSS_TRIPLE aarch64-linux-gnu)
set(ZELVO_CROSS_PROCESSOR aarch64)
set(ZELVO_CROSS_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/ZelvoCrossToolchain.cmake)
