# What the Linux cross builds share, included by cmake/linux-<cpu>.cmake once
# it has set `triplet` (Debian's name of the target, as in g++-<triplet>),
# `qemu_cpu` (the CPU in the name of QEMU's binary for it) and `loader` (the
# file name of the target's dynamic loader). Builds with Debian's cross GCC,
# finds the target's libraries under /usr/<triplet>, and runs the programs
# under QEMU's user mode, when it is there.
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
# tests that run the programs out). QEMU starts the target's own loader,
# named with the folder of the target's libraries, and the loader starts the
# program: so the emulator is one command, and an LD_PRELOAD set for it
# reaches the program's loader alone. The static build of QEMU, since the
# host's loader would take that LD_PRELOAD for the dynamic one.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(QEMU qemu-${qemu_cpu}-static REQUIRED)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${QEMU} /usr/${triplet}/lib/${loader} --library-path /usr/${triplet}/lib)
endif()
unset(triplet)
unset(qemu_cpu)
unset(loader)
