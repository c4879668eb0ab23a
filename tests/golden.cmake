# Usage: cmake -DEXPECTED=FILE -DWORK_DIR=DIR [-DWRITES=N] [-DERRORS=FILE|ANY]
#        [-DSTATUS=N] -P golden.cmake -- COMMAND [ARG...]
#
# Runs COMMAND with empty standard input and passes when its standard output
# is FILE to the byte, its standard error is empty and its exit status is 0.
# With ERRORS, standard error must be that file to the byte instead, or with
# ANY is not looked at; with STATUS, the exit status must be N.
# The streams go to files in DIR and are compared as files, byte for byte.
# With WRITES, COMMAND preloads the fault library, whose report (in DIR)
# must count N writes to standard output: the fault injected took effect.
# On failure it names the first byte that differs, counting bytes and lines
# from 1, and shows both texts with every line end marked: "$" for a newline
# and "^M" for a carriage return.
include(${CMAKE_CURRENT_LIST_DIR}/command_after_dashes.cmake)
if(NOT EXPECTED OR NOT WORK_DIR OR NOT command)
    message(FATAL_ERROR "usage: cmake -DEXPECTED=FILE -DWORK_DIR=DIR -P golden.cmake -- COMMAND [ARG...]")
endif()

if(NOT DEFINED STATUS)
    set(STATUS 0)
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/stdin" "")
if(DEFINED WRITES)
    set(ENV{FAULT_REPORT} "${WORK_DIR}/report")
endif()
execute_process(COMMAND ${command}
    INPUT_FILE "${WORK_DIR}/stdin"
    OUTPUT_FILE "${WORK_DIR}/stdout"
    ERROR_FILE "${WORK_DIR}/stderr"
    RESULT_VARIABLE status)

# Shows a file's text with its line ends made visible.
function(show title path)
    file(READ "${path}" text)
    string(REPLACE "\r" "^M" text "${text}")
    string(REPLACE "\n" "$\n" text "${text}")
    message("${title}:\n${text}")
endfunction()

set(failures)
file(SHA256 "${EXPECTED}" want)
file(SHA256 "${WORK_DIR}/stdout" got)
if(NOT got STREQUAL want)
    file(READ "${EXPECTED}" want_bytes HEX)
    file(READ "${WORK_DIR}/stdout" got_bytes HEX)
    string(LENGTH "${want_bytes}" want_length)
    string(LENGTH "${got_bytes}" got_length)
    math(EXPR want_size "${want_length} / 2")
    math(EXPR got_size "${got_length} / 2")
    set(offset 0)
    set(line 1)
    while(offset LESS want_size AND offset LESS got_size)
        math(EXPR at "${offset} * 2")
        string(SUBSTRING "${want_bytes}" ${at} 2 want_byte)
        string(SUBSTRING "${got_bytes}" ${at} 2 got_byte)
        if(NOT want_byte STREQUAL got_byte)
            break()
        endif()
        if(want_byte STREQUAL "0a")
            math(EXPR line "${line} + 1")
        endif()
        math(EXPR offset "${offset} + 1")
    endwhile()
    math(EXPR byte "${offset} + 1")
    list(APPEND failures "standard output differs from ${EXPECTED}: ${got_size} bytes, expected ${want_size}; first difference at byte ${byte} (line ${line})")
    show("expected" "${EXPECTED}")
    show("actual" "${WORK_DIR}/stdout")
endif()
file(SIZE "${WORK_DIR}/stderr" error_size)
set(errors_said "nothing on standard error")
if(ERRORS STREQUAL "ANY")
    set(errors_said "standard error not looked at")
elseif(ERRORS)
    set(errors_said "standard error as expected")
    file(SHA256 "${ERRORS}" want)
    file(SHA256 "${WORK_DIR}/stderr" got)
    if(NOT got STREQUAL want)
        list(APPEND failures "standard error differs from ${ERRORS}")
        show("expected standard error" "${ERRORS}")
        show("standard error" "${WORK_DIR}/stderr")
    endif()
elseif(NOT error_size EQUAL 0)
    list(APPEND failures "standard error is not empty")
    show("standard error" "${WORK_DIR}/stderr")
endif()
if(NOT status STREQUAL STATUS)
    list(APPEND failures "exit status ${status}, expected ${STATUS}")
endif()
if(DEFINED WRITES)
    # The report reads "ALLOCATIONS WRITES".
    set(report)
    if(EXISTS "${WORK_DIR}/report")
        file(READ "${WORK_DIR}/report" report)
    endif()
    if(NOT report MATCHES "^[0-9]+ ([0-9]+)\n$")
        list(APPEND failures "the fault library wrote no report")
    elseif(NOT CMAKE_MATCH_1 EQUAL WRITES)
        list(APPEND failures "writes to standard output: ${CMAKE_MATCH_1}, expected ${WRITES}")
    endif()
endif()

list(GET command -1 program)
get_filename_component(program "${program}" NAME)
if(failures)
    string(REPLACE ";" "\n  " failures "${failures}")
    message(FATAL_ERROR "${program}:\n  ${failures}")
endif()
file(SIZE "${EXPECTED}" size)
set(writes)
if(DEFINED WRITES)
    set(writes " in ${WRITES} writes")
endif()
message("ok: ${program} wrote the ${size} expected bytes${writes}, ${errors_said}, status ${STATUS}")
