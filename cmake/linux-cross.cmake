# What the Linux cross builds share, included by cmake/linux-<cpu>.cmake once
# it has set `triplet` (Debian's name of the target, as in
# g++-<triplet>) and `qemu_cpu` (the CPU in the name of QEMU's binary for
# it). Builds with Debian's cross GCC, finds the target's libraries under
# /usr/<triplet>, and runs the programs under QEMU's user mode, when it is
# there.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${triplet}-gcc)
set(CMAKE_CXX_COMPILER ${triplet}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The tests run the programs under QEMU's user mode, so QEMU must be there,
# unless an emulator of another choice is given (an empty one leaves the
# tests that run the programs out). The static build of QEMU: the dynamic
# one is started by the host's loader, which would take an LD_PRELOAD meant
# for the program for itself. So is env in front of it, so LD_PRELOAD goes
# to the program through QEMU_SET_ENV, which sets it there alone. QEMU finds
# the target's loader and libraries through QEMU_LD_PREFIX, not through its
# option -L, which `cmake -P script -- ARGS` (the output test) would take
# for an option of its own. env, not cmake -E env, for the reason
# cmake/mingw-w64-x86_64.cmake gives.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(QEMU qemu-${qemu_cpu}-static NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    set(CMAKE_CROSSCOMPILING_EMULATOR env QEMU_LD_PREFIX=/usr/${triplet} ${QEMU})
endif()
