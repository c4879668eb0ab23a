# Cross-builds the programs for 64-bit Windows with MinGW-w64's GCC (the
# POSIX thread model, as Debian's g++-mingw-w64-x86-64-posix installs it) and
# runs them under Wine, when it is there.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The tests run the programs under Wine, so Wine must be there, unless an
# emulator of another choice is given (an empty one leaves the tests that
# run the programs out). Wine keeps its configuration in the build tree, not
# in the home folder; WINEDEBUG and the DLL overrides keep its own messages,
# its installers of .NET and a browser engine, and its desktop menu entries
# out of the runs.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(WINE NAMES wine64 wine PATHS /usr/lib/wine REQUIRED)
    # env, not cmake -E env, which runs Wine as a child of its own with
    # standard streams that may differ from those it was given. Debian's
    # Wine has no preloader to keep the addresses Windows fixes free: where
    # the system puts the C heap at random, now and then over the page of
    # data Windows shares with every program, Wine cannot start ("failed to
    # map the shared user data"); setarch -R puts it after Wine's loader.
    find_program(SETARCH setarch)
    set(fixed_addresses "")
    if(SETARCH)
        set(fixed_addresses ${SETARCH} x86_64 -R)
    endif()
    set(CMAKE_CROSSCOMPILING_EMULATOR
        env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all
        WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=d ${fixed_addresses} ${WINE})
    # The tests keep one server up for their run (tests/start.cmake).
    get_filename_component(wine_folder ${WINE} DIRECTORY)
    find_program(WINESERVER wineserver PATHS ${wine_folder} NO_DEFAULT_PATH)
    set(WINE_PREFIX ${CMAKE_BINARY_DIR}/wine)
endif()
unset(triplet)
