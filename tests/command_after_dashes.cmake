# The test scripts' shared file: the command after "--", as
# cmake/command_after_dashes.cmake reads it for the product's scripts too,
# and stop_reason, make_work_dir, run_program, copy_without_debug and
# write_if_changed.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/command_after_dashes.cmake)

# Sets OUT to why the script cannot go on, or to "" where it can:
#   stop_reason(OUT USAGE TEXT [NEEDS VARIABLE...] [PROGRAMS PATH...])
# A variable of NEEDS that is empty, or no command after "--", gives the
# usage, TEXT; a program that is not built (one of PROGRAMS, else the
# command's last word) gives that, in one line, with the command that
# builds it, which the tests' environment gives: an interrupted build
# leaves a test nothing to run, and its failure says so, no more. The
# script stops with the reason at its top level, where CMake shows no call
# stack; the space first keeps CMake from breaking the line.
function(stop_reason out)
    cmake_parse_arguments(PARSE_ARGV 1 stop "" "USAGE" "NEEDS;PROGRAMS")
    set(${out} "" PARENT_SCOPE)
    foreach(variable IN LISTS stop_NEEDS)
        if(NOT ${variable})
            set(${out} "usage: ${stop_USAGE}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    if(NOT command)
        set(${out} "usage: ${stop_USAGE}" PARENT_SCOPE)
        return()
    endif()
    if(NOT stop_PROGRAMS)
        set(stop_PROGRAMS "${program_path}")
    endif()
    foreach(path IN LISTS stop_PROGRAMS)
        if(NOT EXISTS "${path}")
            get_filename_component(name "${path}" NAME)
            set(${out} " ${name} is not built: build it with $ENV{DEMOS_BUILD_COMMAND}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
endfunction()

# Sets OUT to a folder of this run's own under BASE, so that two test runs
# in one build folder at once never share one: the first numbered folder
# whose lock no other run holds. The lock lasts as long as this script, and
# the folder stays after it, to be looked at. It holds one file, stdin, an
# empty one for the programs' standard input.
function(make_work_dir base out)
    file(MAKE_DIRECTORY "${base}")
    foreach(slot RANGE 1 1000)
        file(LOCK "${base}/${slot}.lock" GUARD PROCESS RESULT_VARIABLE locked TIMEOUT 0)
        if(locked STREQUAL "0")
            file(REMOVE_RECURSE "${base}/${slot}")
            file(WRITE "${base}/${slot}/stdin" "")
            set(${out} "${base}/${slot}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "${base}: every work folder is in use")
endfunction()

# Runs execute_process(ARG...), which names its ERROR_FILE and whose
# arguments hold no semicolon (they pass as a list), and sets STATUS
# to its RESULT_VARIABLE:
#   run_program(STATUS ARG...)
# Under Wine (DEMOS_EMULATOR=Wine, which the tests' environment gives), a
# run that Wine failed is said so, with Wine's signature, and run once
# more: a run ended by SIGKILL, which no Windows program sends itself and
# Wine's server sends to a process whose threads it fails to end, or one
# whose standard error holds Wine's words on losing its server. A failure
# of the program is never run again.
function(run_program status)
    cmake_parse_arguments(PARSE_ARGV 1 run "" "ERROR_FILE" "")
    foreach(attempt 1 2)
        execute_process(${ARGN} RESULT_VARIABLE result)
        set(signature "")
        if(NOT "$ENV{DEMOS_EMULATOR}" STREQUAL "Wine" OR attempt EQUAL 2)
        elseif(result STREQUAL "Subprocess killed")
            set(signature "ended by SIGKILL")
        elseif(EXISTS "${run_ERROR_FILE}")
            file(STRINGS "${run_ERROR_FILE}" signature REGEX "^wine client error:")
        endif()
        if(signature STREQUAL "")
            break()
        endif()
        message("Wine failed the run (status ${result}: ${signature}); it runs once more")
    endforeach()
    set(${status} "${result}" PARENT_SCOPE)
endfunction()

# Sets OUT to a copy of the program PATH in the folder WORK without its
# debugging information, made by OBJCOPY, and FAULT to "", or to why the
# copy could not be made, for the script to stop with at its top level.
function(copy_without_debug out fault path work objcopy)
    get_filename_component(name "${path}" NAME)
    file(COPY "${path}" DESTINATION "${work}")
    set(${out} "${work}/${name}" PARENT_SCOPE)
    set(${fault} "" PARENT_SCOPE)
    execute_process(COMMAND ${objcopy} --strip-debug "${work}/${name}" RESULT_VARIABLE stripped)
    if(NOT stripped STREQUAL "0")
        set(${fault} "${name}: ${objcopy} --strip-debug failed on a copy of it (${stripped})"
            PARENT_SCOPE)
    endif()
endfunction()

# Writes TEXT to FILE, for a change made on purpose, unless FILE holds it
# already, and says which: "FILE: unchanged", or "FILE: " and WRITTEN.
function(write_if_changed file text written)
    set(old "")
    if(EXISTS "${file}")
        file(READ "${file}" old)
    endif()
    if(old STREQUAL text)
        message(STATUS "${file}: unchanged")
    else()
        file(WRITE "${file}" "${text}")
        message(STATUS "${file}: ${written}")
    endif()
endfunction()
