# Cross-builds the programs for Linux on 64-bit Arm with Debian's
# g++-aarch64-linux-gnu and runs them under QEMU's user mode.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(triplet aarch64-linux-gnu)
set(qemu_cpu aarch64)
set(loader ld-linux-aarch64.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
