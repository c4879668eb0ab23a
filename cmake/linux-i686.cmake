# Cross-builds the programs for Linux on 32-bit x86, where size_t and long
# have 32 bits, with Debian's g++-i686-linux-gnu and runs them under QEMU's
# user mode.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(triplet i686-linux-gnu)
set(qemu_cpu i386)
set(loader ld-linux.so.2)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
