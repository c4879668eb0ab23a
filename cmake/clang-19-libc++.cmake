# Clang 19 (Debian 12: clang-19) with LLVM's libc++ 19. libc++ 19 comes from
# Debian's libc++-19-dev and libc++abi-19-dev where they are installed (under
# /usr/lib/llvm-19), and otherwise from the copy that `.ci/unpack-libcxx 19`
# unpacks into build/libc++-19 beside the libc++ the machine has. Either way
# the build uses the headers and libraries of 19 alone: the compiler would
# otherwise take the headers in /usr/include/c++/v1, which are those of
# whatever libc++ is installed. The programs find the libraries at run time
# through the path written into them.
set(CMAKE_C_COMPILER clang-19)
set(CMAKE_CXX_COMPILER clang++-19)

set(libcxx_installed /usr/lib/llvm-19)
get_filename_component(libcxx_unpacked
    ${CMAKE_CURRENT_LIST_DIR}/../build/libc++-19/usr/lib/llvm-19 ABSOLUTE)
if(EXISTS ${libcxx_installed}/include/c++/v1/version)
    set(libcxx ${libcxx_installed})
elseif(EXISTS ${libcxx_unpacked}/include/c++/v1/version)
    set(libcxx ${libcxx_unpacked})
else()
    message(FATAL_ERROR "libc++ 19 is in neither ${libcxx_installed} nor ${libcxx_unpacked}: "
        "install libc++-19-dev and libc++abi-19-dev, or run .ci/unpack-libcxx 19 to put a copy "
        "beside the libc++ this machine has")
endif()

# The flags are command-line text: the folders are quoted, since the source
# folder's path may have spaces.
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++ -isystem \"${libcxx}/include/c++/v1\"")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-stdlib=libc++ \"-L${libcxx}/lib\" \"-Wl,-rpath,${libcxx}/lib\"")
unset(libcxx_installed)
unset(libcxx_unpacked)
unset(libcxx)
