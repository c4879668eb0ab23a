# Before project(): where a preset names Clang, or LLVM's libc++, or the
# sanitizers with Clang, and the machine lacks it, sets compiler_missing to
# what is missing, with README's line that installs it, for configuring to
# stop with in one line, rather than after the compiler's checks fail in
# many. The toolchain files' compilers, and the compiler CMake finds by
# itself, are left to CMake.
set(compiler_missing "")
set(llvm_install_line "s=sudo; [ \"$(id -u)\" = 0 ] && s=; $s apt-get install -y clang libc++-dev libc++abi-dev")
if(CMAKE_CXX_COMPILER AND NOT CMAKE_TOOLCHAIN_FILE AND CMAKE_CXX_COMPILER MATCHES "clang")
    find_program(compiler_found NAMES ${CMAKE_CXX_COMPILER} NO_CACHE)
    if(NOT compiler_found)
        set(compiler_missing "${CMAKE_CXX_COMPILER} is not installed; README's line installs it \
with LLVM's libc++: ${llvm_install_line}")
        return()
    endif()
    separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}")
    set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/compiler_there)
    file(MAKE_DIRECTORY ${probe})
    file(WRITE ${probe}/probe.cpp "#include <vector>\nint main() { return std::vector<int>(1).at(0); }\n")
    execute_process(COMMAND ${compiler_found} ${flags} ${probe}/probe.cpp -o ${probe}/probe
        RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(NOT status STREQUAL "0" AND CMAKE_CXX_FLAGS MATCHES "-stdlib=libc\\+\\+")
        set(compiler_missing "LLVM's libc++ is not installed; README's line installs it: \
${llvm_install_line}")
    endif()
    if(status STREQUAL "0" AND DEMOS_SANITIZE)
        execute_process(COMMAND ${compiler_found} ${flags} -fsanitize=address,undefined
            ${probe}/probe.cpp -o ${probe}/probe RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
        if(NOT status STREQUAL "0")
            set(compiler_missing "Clang's sanitizers' runtime is not installed; README's line \
installs it: ${llvm_install_line} libclang-rt-dev")
        endif()
    endif()
    unset(flags)
    unset(probe)
    unset(status)
endif()
unset(llvm_install_line)
