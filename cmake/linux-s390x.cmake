# Cross-builds the programs for Linux on s390x, a big-endian 64-bit CPU,
# with Debian's g++-s390x-linux-gnu and runs them under QEMU's user mode.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(triplet s390x-linux-gnu)
set(qemu_cpu s390x)
set(loader ld64.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
