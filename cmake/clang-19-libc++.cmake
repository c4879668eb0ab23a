# Clang 19 (Debian 12: clang-19) with LLVM's libc++ 19. libc++ 19 comes from
# Debian's libc++-19-dev and libc++abi-19-dev where they are installed (under
# /usr/lib/llvm-19), and otherwise from the copy that `.ci/unpack-libcxx 19`
# unpacks, beside the libc++ the machine has, into the project's cache
# folder, ${XDG_CACHE_HOME:-~/.cache}/sequence_demos/libc++-19, which every
# tree of the project shares. Either way the build uses the headers and
# libraries of 19 alone: the compiler would otherwise take the headers in
# /usr/include/c++/v1, which are those of whatever libc++ is installed. The
# programs find the libraries at run time through the path written into them.
set(CMAKE_C_COMPILER clang-19)
set(CMAKE_CXX_COMPILER clang++-19)

include(${CMAKE_CURRENT_LIST_DIR}/cache_folder.cmake)
set(libcxx_installed /usr/lib/llvm-19)
set(libcxx_unpacked "${cache_folder}/libc++-19/usr/lib/llvm-19")
if(EXISTS "${libcxx_installed}/include/c++/v1/version")
    set(libcxx "${libcxx_installed}")
elseif(EXISTS "${libcxx_unpacked}/include/c++/v1/version")
    set(libcxx "${libcxx_unpacked}")
else()
    message(FATAL_ERROR "libc++ 19 is in neither ${libcxx_installed} nor ${libcxx_unpacked}: "
        "install libc++-19-dev and libc++abi-19-dev, or run .ci/unpack-libcxx 19 to put a copy "
        "beside the libc++ this machine has")
endif()

# Folders given to CMake as folders it quotes for the shell and the build
# tool, whatever they hold: the headers as the compiler's standard include
# folder, the libraries as the run-time path. The linker's search path can
# only be command-line text: quoted here for the shell, and CMake escapes
# the "$" for make and Ninja.
set(CMAKE_CXX_FLAGS_INIT -nostdinc++)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES "${libcxx}/include/c++/v1")
string(REPLACE "'" "'\\''" quoted "${libcxx}/lib")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-stdlib=libc++ '-L${quoted}'")
set(CMAKE_BUILD_RPATH "${libcxx}/lib")
set(CMAKE_INSTALL_RPATH "${libcxx}/lib")
unset(cache_folder)
unset(libcxx_installed)
unset(libcxx_unpacked)
unset(libcxx)
unset(quoted)
