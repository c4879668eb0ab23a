# Usage: cmake -DEXPECTED=FILE -DWORK_DIR=DIR -P golden.cmake -- COMMAND [ARG...]
#
# Runs COMMAND with empty standard input and passes when its standard output
# is FILE to the byte, its standard error is empty and its exit status is 0.
# The streams go to files in DIR and are compared as files, byte for byte.
# On failure it names the first byte that differs, counting bytes and lines
# from 1, and shows both texts with every line end marked: "$" for a newline
# and "^M" for a carriage return.
set(command)
set(in_command FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(index RANGE 1 ${last})
    if(in_command)
        list(APPEND command "${CMAKE_ARGV${index}}")
    elseif(CMAKE_ARGV${index} STREQUAL "--")
        set(in_command TRUE)
    endif()
endforeach()
if(NOT EXPECTED OR NOT WORK_DIR OR NOT command)
    message(FATAL_ERROR "usage: cmake -DEXPECTED=FILE -DWORK_DIR=DIR -P golden.cmake -- COMMAND [ARG...]")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/stdin" "")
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
if(NOT error_size EQUAL 0)
    list(APPEND failures "standard error is not empty")
    show("standard error" "${WORK_DIR}/stderr")
endif()
if(NOT status STREQUAL "0")
    list(APPEND failures "exit status ${status}, expected 0")
endif()

list(GET command -1 program)
get_filename_component(program "${program}" NAME)
if(failures)
    string(REPLACE ";" "\n  " failures "${failures}")
    message(FATAL_ERROR "${program}:\n  ${failures}")
endif()
file(SIZE "${EXPECTED}" size)
message("ok: ${program} wrote the ${size} expected bytes, nothing on standard error, status 0")
