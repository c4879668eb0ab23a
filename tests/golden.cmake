# Usage: cmake -DEXPECTED=FILE -DWORK_DIR=DIR [-DLINE_ENDS=LF|CRLF]
#        [-DREPLACE_LINE=LINE -DWITH_LINE=LINE] [-DWRITES=N|lines|bytes/N]
#        [-DERRORS=FILE|ANY|ALONE] [-DORIGINS_APART=ON] [-DSTATUS=N]
#        -P golden.cmake -- COMMAND [ARG...]
#
# Runs COMMAND with empty standard input and passes when its standard output
# is the text of FILE to the byte, its standard error is empty and its exit
# status is 0. FILE is read now, as it is in the tree: with LINE_ENDS CRLF
# each of its newlines stands for the CR LF a Windows program writes, and
# with REPLACE_LINE its line of that text stands for WITH_LINE.
# With ERRORS, standard error must be that file to the byte instead, with
# ANY is not looked at, or with ALONE must be what the program (COMMAND's
# last word, which COMMAND runs under a tool) writes there run alone; with
# STATUS, the exit status must be N. With ORIGINS_APART, the lines that
# name the statements under an annotation are left out of standard error
# first: which statement a build names there turns on what it optimized.
# The streams go to files in a folder of this run's own under DIR and are
# compared as files, byte for byte.
# With WRITES, COMMAND preloads the fault library, whose report (in that
# folder) must count that many writes to standard output: N, one a line of
# the text, or one for every N bytes of it begun. The fault injected took
# effect.
# On failure it names the file and the first line that differs, shown with
# the lines around it, and then both whole texts with every line end marked:
# "$" for a newline and "^M" for a carriage return.
include(${CMAKE_CURRENT_LIST_DIR}/command_after_dashes.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/statement_lines.cmake)
stop_reason(stop USAGE "cmake -DEXPECTED=FILE -DWORK_DIR=DIR -P golden.cmake -- COMMAND [ARG...]"
    NEEDS EXPECTED WORK_DIR)
if(stop)
    message(FATAL_ERROR "${stop}")
endif()
if(NOT EXISTS "${EXPECTED}")
    message(FATAL_ERROR " ${program}: there is no expected text ${EXPECTED}: write it from the "
        "program with $ENV{DEMOS_BUILD_COMMAND} --target update_expected, and read it through")
endif()

if(NOT DEFINED STATUS)
    set(STATUS 0)
endif()

make_work_dir("${WORK_DIR}" work)
file(READ "${EXPECTED}" text)
if(DEFINED REPLACE_LINE)
    string(FIND "${text}" "${REPLACE_LINE}\n" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${program}: ${EXPECTED} has no line '${REPLACE_LINE}'")
    endif()
    string(REPLACE "${REPLACE_LINE}\n" "${WITH_LINE}\n" text "${text}")
endif()
if(LINE_ENDS STREQUAL "CRLF")
    string(REPLACE "\n" "\r\n" text "${text}")
endif()
file(WRITE "${work}/expected" "${text}")
file(SIZE "${work}/expected" size)
if(WRITES STREQUAL "lines")
    string(REGEX MATCHALL "\n" newlines "${text}")
    list(LENGTH newlines WRITES)
elseif(WRITES MATCHES "^bytes/([0-9]+)$")
    math(EXPR WRITES "(${size} + ${CMAKE_MATCH_1} - 1) / ${CMAKE_MATCH_1}")
endif()

if(DEFINED WRITES)
    set(ENV{FAULT_REPORT} "${work}/report")
endif()
execute_process(COMMAND ${command}
    INPUT_FILE "${work}/stdin"
    OUTPUT_FILE "${work}/stdout"
    ERROR_FILE "${work}/stderr"
    RESULT_VARIABLE status)

# Shows a file's text with its line ends made visible.
function(show title path)
    file(READ "${path}" text)
    string(REPLACE "\r" "^M" text "${text}")
    string(REPLACE "\n" "$\n" text "${text}")
    message("${title}:\n${text}")
endfunction()

# Sets OUT to lines FIRST to LAST of TEXT (those there are), each numbered
# and indented, with its line end marked as show() marks it.
function(lines_of text first last out)
    set(shown "")
    set(n 1)
    while(NOT text STREQUAL "" AND n LESS_EQUAL last)
        string(FIND "${text}" "\n" end)
        if(end EQUAL -1)
            string(LENGTH "${text}" end)
            set(line "${text}")
            set(text "")
        else()
            string(SUBSTRING "${text}" 0 ${end} line)
            string(APPEND line "\n")
            math(EXPR end "${end} + 1")
            string(SUBSTRING "${text}" ${end} -1 text)
        endif()
        if(n GREATER_EQUAL first)
            string(REPLACE "\r" "^M" line "${line}")
            string(REPLACE "\n" "$" line "${line}")
            string(APPEND shown "\n    ${n}: ${line}")
        endif()
        math(EXPR n "${n} + 1")
    endwhile()
    set(${out} "${shown}" PARENT_SCOPE)
endfunction()

set(failures)
if(ERRORS STREQUAL "ALONE")
    set(ERRORS "${work}/stderr.alone")
    execute_process(COMMAND ${program_path} INPUT_FILE "${work}/stdin" OUTPUT_QUIET
        ERROR_FILE "${ERRORS}")
endif()

file(SHA256 "${work}/expected" want)
file(SHA256 "${work}/stdout" got)
if(NOT got STREQUAL want)
    file(READ "${work}/expected" want_bytes HEX)
    file(READ "${work}/stdout" got_bytes HEX)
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
    math(EXPR first "${line} - 2")
    math(EXPR last "${line} + 1")
    file(READ "${work}/stdout" got_text)
    lines_of("${text}" ${first} ${last} want_lines)
    lines_of("${got_text}" ${first} ${last} got_lines)
    set(difference "standard output differs from ${EXPECTED} at line ${line}, byte ${byte} (${got_size} bytes, expected ${want_size})")
    list(APPEND failures "${difference}")
    message("${program}: ${difference}\n  expected, around line ${line}:${want_lines}\n  actual:${got_lines}\n")
    show("expected" "${work}/expected")
    show("actual" "${work}/stdout")
endif()
file(SIZE "${work}/stderr" error_size)
set(errors_said "nothing on standard error")
if(ERRORS STREQUAL "ANY")
    set(errors_said "standard error not looked at")
elseif(ERRORS)
    set(errors_said "standard error as expected")
    if(ERRORS STREQUAL "${work}/stderr.alone")
        set(errors_said "standard error as when run alone")
    endif()
    # (Written anew only where it holds such lines, which a Windows build,
    # whose lines end in CR LF, does not: CMake writes a CR LF as LF.)
    if(ORIGINS_APART)
        file(READ "${work}/stderr" text)
        without_statement_lines(apart "${text}")
        if(NOT apart STREQUAL text)
            file(WRITE "${work}/stderr" "${apart}")
        endif()
    endif()
    file(SHA256 "${ERRORS}" want)
    file(SHA256 "${work}/stderr" got)
    if(NOT got STREQUAL want)
        list(APPEND failures "standard error differs from ${ERRORS}")
        show("expected standard error" "${ERRORS}")
        show("standard error" "${work}/stderr")
    endif()
elseif(NOT error_size EQUAL 0)
    list(APPEND failures "standard error is not empty")
    show("standard error" "${work}/stderr")
endif()
if(NOT status STREQUAL STATUS)
    list(APPEND failures "exit status ${status}, expected ${STATUS}")
endif()
if(DEFINED WRITES)
    # The report reads "ALLOCATIONS WRITES".
    set(report)
    if(EXISTS "${work}/report")
        file(READ "${work}/report" report)
    endif()
    if(NOT report MATCHES "^[0-9]+ ([0-9]+)\n$")
        list(APPEND failures "the fault library wrote no report")
    elseif(NOT CMAKE_MATCH_1 EQUAL WRITES)
        list(APPEND failures "writes to standard output: ${CMAKE_MATCH_1}, expected ${WRITES}")
    endif()
endif()

if(failures)
    string(REPLACE ";" "\n  " failures "${failures}")
    message(FATAL_ERROR "${program}:\n  ${failures}")
endif()
set(writes)
if(DEFINED WRITES)
    set(writes " in ${WRITES} writes")
endif()
message("ok: ${program} wrote the ${size} expected bytes${writes}, ${errors_said}, status ${STATUS}")
