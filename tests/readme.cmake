# Usage: cmake -DREADME=FILE -DEXPECTED_DIR=DIR -DPROGRAMS=NAME[,NAME...] -P readme.cmake
#        cmake -DREADME=FILE -DWORK_DIR=DIR -P readme.cmake -- NAME[ with LIBRARY]=COMMAND...
#
# Checks README's copies of what the programs print, byte for byte, reading
# no annotation: that is heap_check's (heap_check readme). A copy is a
# fenced block whose label, the last line before the fence, names the
# program in backticks:
#   `NAME` (N bytes):             the text in DIR/NAME.txt, N bytes long;
#   `NAME_explained`, ...:        what the explained program prints, with
#                                 both streams in one file;
#   `NAME_explained` with LIBRARY, ...: the same, built with that library.
# The first form checks the plain copies: every program of the list must have
# one, or else an explained copy, whose text heap_check checks. It also
# checks README's list of the programs, the items of its first list that
# open with a name in backticks and a colon (- `NAME`: ...): they must be
# the programs of the list, in its order; and wherever it says how many
# programs there are ("Three console programs", "the three explained
# programs"), that number too. It also checks that README shows each
# program's picture, ](pictures/NAME.svg); and that each ```cpp block,
# labelled with a file's name in backticks, is an excerpt of that file:
# consecutive lines of it, less their indents and a comment at the end, the
# last perhaps cut before a "<<" of its statement. The second form checks
# the explained copies of the programs whose commands follow "--" (each
# NAME=COMMAND, or NAME with LIBRARY=COMMAND for the copy of that label, the
# command's words joined by "|"), each run in a folder of this run's own
# under DIR. A failure names the copy and its first line that differs.
cmake_minimum_required(VERSION 3.18)
include(${CMAKE_CURRENT_LIST_DIR}/command_after_dashes.cmake)
if(NOT README OR NOT ((EXPECTED_DIR AND PROGRAMS) OR (WORK_DIR AND command)))
    message(FATAL_ERROR "usage: cmake -DREADME=FILE -DEXPECTED_DIR=DIR -DPROGRAMS=NAME[,NAME...] -P readme.cmake\n"
        "       cmake -DREADME=FILE -DWORK_DIR=DIR -P readme.cmake -- NAME=COMMAND...")
endif()
string(REPLACE "," ";" programs "${PROGRAMS}")

set(failures "")
macro(fail text)
    string(APPEND failures "\n  ${text}")
endmacro()

# Sets RESULT to "" when the texts are equal, else to where they first
# differ: the line number and both lines.
function(first_difference want got result)
    set(${result} "" PARENT_SCOPE)
    if(want STREQUAL got)
        return()
    endif()
    set(line 1)
    while(TRUE)
        string(FIND "${want}" "\n" want_end)
        string(FIND "${got}" "\n" got_end)
        string(SUBSTRING "${want}" 0 ${want_end} want_line)
        string(SUBSTRING "${got}" 0 ${got_end} got_line)
        if(NOT want_line STREQUAL got_line OR want_end EQUAL -1 OR got_end EQUAL -1)
            break()
        endif()
        math(EXPR want_end "${want_end} + 1")
        math(EXPR got_end "${got_end} + 1")
        string(SUBSTRING "${want}" ${want_end} -1 want)
        string(SUBSTRING "${got}" ${got_end} -1 got)
        math(EXPR line "${line} + 1")
    endwhile()
    set(${result} "line ${line} reads '${got_line}' in README, '${want_line}' in" PARENT_SCOPE)
endfunction()

# The fenced blocks, each as its label and its text (with a final newline).
file(READ "${README}" text)
string(REPLACE "\r" "" text "${text}")
# README's list of the programs: its first list of items that open with a
# name in backticks and a colon, each item's further lines indented.
string(REGEX MATCH "(\n- `[a-z_0-9]+`:[^\n]*(\n  [^\n]*)*)+" program_list "${text}")
set(readme_text "${text}")
set(labels "")
set(count 0)
while(TRUE)
    string(FIND "${text}" "\n```" open)
    if(open EQUAL -1)
        break()
    endif()
    string(SUBSTRING "${text}" 0 ${open} before)
    string(REGEX REPLACE "\n+$" "" before "${before}")
    string(FIND "${before}" "\n" label_start REVERSE)
    math(EXPR label_start "${label_start} + 1")
    string(SUBSTRING "${before}" ${label_start} -1 label)
    # The block starts on the line after the fence and ends before the next.
    math(EXPR open "${open} + 4")
    string(SUBSTRING "${text}" ${open} -1 text)
    string(FIND "${text}" "\n" body_start)
    string(SUBSTRING "${text}" 0 ${body_start} info)
    math(EXPR body_start "${body_start} + 1")
    string(SUBSTRING "${text}" ${body_start} -1 text)
    string(FIND "\n${text}" "\n```" close)
    if(close EQUAL -1)
        message(FATAL_ERROR "${README}: the block after '${label}' has no closing fence")
    endif()
    string(SUBSTRING "${text}" 0 ${close} body)
    string(SUBSTRING "${text}" ${close} -1 text)
    math(EXPR count "${count} + 1")
    set(label_${count} "${label}")
    set(body_${count} "${body}")
    set(info_${count} "${info}")
endwhile()

# Finds the block whose label starts with `NAME` followed by TAIL (a
# regular expression); sets FOUND to its number, or to 0.
function(find_block name tail found)
    set(${found} 0 PARENT_SCOPE)
    if(count EQUAL 0)
        return()
    endif()
    foreach(n RANGE 1 ${count})
        if("${label_${n}}" MATCHES "^`${name}`${tail}")
            set(${found} ${n} PARENT_SCOPE)
            set(CMAKE_MATCH_1 "${CMAKE_MATCH_1}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
endfunction()

if(programs)
    string(REGEX MATCHALL "\n- `[a-z_0-9]+`:" items "${program_list}")
    list(TRANSFORM items REPLACE "^\n- `([a-z_0-9]+)`:$" "\\1")
    if(NOT items STREQUAL programs)
        list(JOIN items ", " listed)
        list(JOIN programs ", " demos)
        fail("README's list of the programs (- `NAME`: ...) names ${listed}; the programs are ${demos}")
    endif()
    list(LENGTH programs count_of_programs)
    # Each place README says how many of them there are: "Three console
    # programs", "the three explained programs".
    set(number_words one two three four five six seven eight nine ten)
    set(number "([Oo]ne|[Tt]wo|[Tt]hree|[Ff]our|[Ff]ive|[Ss]ix|[Ss]even|[Ee]ight|[Nn]ine|[Tt]en|[0-9]+)")
    string(REGEX MATCHALL "(^|[^A-Za-z])${number} ([a-z]+ )?programs?[^A-Za-z]" counts "${readme_text}")
    foreach(said IN LISTS counts)
        string(REGEX MATCH "${number} ([a-z]+ )?programs?" said "${said}")
        string(TOLOWER "${CMAKE_MATCH_1}" number_said)
        list(FIND number_words "${number_said}" at)
        if(NOT at EQUAL -1)
            math(EXPR number_said "${at} + 1")
        endif()
        if(NOT number_said EQUAL count_of_programs)
            fail("README says '${said}'; there are ${count_of_programs}")
        endif()
    endforeach()
    foreach(program IN LISTS programs)
        string(FIND "${readme_text}" "](pictures/${program}.svg)" at)
        if(at EQUAL -1)
            fail("README shows no picture of ${program}: ![...](pictures/${program}.svg)")
        endif()
    endforeach()
endif()

set(checked 0)
foreach(program IN LISTS programs)
    find_block(${program} " \\(([0-9]+) bytes\\):$" n)
    if(n EQUAL 0)
        find_block(${program}_explained "," explained)
        if(explained EQUAL 0)
            fail("README has no copy of ${program}'s output: a block labelled '`${program}` (N bytes):', or '`${program}_explained`, ...'")
        endif()
        continue()
    endif()
    set(said_size "${CMAKE_MATCH_1}")
    set(expected "${EXPECTED_DIR}/${program}.txt")
    if(NOT EXISTS "${expected}")
        fail("there is no ${expected} to check README's copy of ${program}'s output against")
        continue()
    endif()
    file(READ "${expected}" want)
    string(LENGTH "${want}" size)
    if(NOT said_size EQUAL size)
        fail("README says ${program} prints ${said_size} bytes; ${expected} holds ${size}")
    endif()
    first_difference("${want}" "${body_${n}}" where)
    if(NOT where STREQUAL "")
        fail("README's copy of ${program}'s output: ${where} ${expected}")
    endif()
    math(EXPR checked "${checked} + 1")
endforeach()

# Each ```cpp block is an excerpt of the file its label names in backticks:
# consecutive lines of it, but for their indents, a comment README adds at
# the end of a line, and the rest of a statement the last line cuts before
# its next "<<".
get_filename_component(readme_dir "${README}" ABSOLUTE)
get_filename_component(readme_dir "${readme_dir}" DIRECTORY)
foreach(n RANGE 1 ${count})
    if(NOT info_${n} STREQUAL "cpp")
        continue()
    endif()
    if(NOT label_${n} MATCHES "`([^`]+\\.(cpp|h))`")
        fail("the excerpt after '${label_${n}}' names no file of the project in backticks")
        continue()
    endif()
    set(source "${CMAKE_MATCH_1}")
    file(READ "${readme_dir}/${source}" lines)
    string(REGEX REPLACE "[ \t]*\n[ \t]*" "\n" lines "\n${lines}")
    string(REGEX REPLACE "[ \t]*\n[ \t]*" "\n" excerpt "\n${body_${n}}")
    string(REGEX REPLACE "[ \t]+// [^\n]*" "" excerpt "${excerpt}")
    string(FIND "${lines}" "${excerpt}" at)
    if(at EQUAL -1)
        string(REGEX REPLACE "\n$" " <<" cut "${excerpt}")
        string(FIND "${lines}" "${cut}" at)
    endif()
    if(at EQUAL -1)
        fail("README's excerpt of ${source}, after '${label_${n}}', is not consecutive lines of it")
    endif()
endforeach()

if(command)
    make_work_dir("${WORK_DIR}" work)
endif()
foreach(entry IN LISTS command)
    if(NOT entry MATCHES "^([a-z_]+)( with [^=]+)?=(.+)$")
        message(FATAL_ERROR "'${entry}' is not NAME[ with LIBRARY]=COMMAND")
    endif()
    set(program ${CMAKE_MATCH_1})
    set(with "${CMAKE_MATCH_2}")
    string(REPLACE "|" ";" run "${CMAKE_MATCH_3}")
    string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" tail "${with},")
    list(GET run -1 program_path)
    stop_reason(stop USAGE "cmake -DREADME=FILE -DWORK_DIR=DIR -P readme.cmake -- NAME=COMMAND..."
        PROGRAMS "${program_path}")
    if(stop)
        message(FATAL_ERROR "${stop}")
    endif()
    find_block(${program}_explained "${tail}" n)
    if(n EQUAL 0)
        fail("README has no copy of ${program}_explained's output: a block labelled '`${program}_explained`${with}, ...'")
        continue()
    endif()
    set(both "${work}/${program}.both")
    execute_process(COMMAND ${run} INPUT_FILE "${work}/stdin" OUTPUT_FILE "${both}"
        ERROR_FILE "${both}"
        RESULT_VARIABLE status)
    file(READ "${both}" got)
    string(REPLACE "\r" "" got "${got}")
    if(NOT status STREQUAL "0")
        fail("${program}_explained ended with status ${status}")
    endif()
    first_difference("${got}" "${body_${n}}" where)
    if(NOT where STREQUAL "")
        fail("README's copy of ${program}_explained's output: ${where} what the program prints")
    endif()
    math(EXPR checked "${checked} + 1")
endforeach()

if(NOT failures STREQUAL "")
    message(FATAL_ERROR "${README}:${failures}")
endif()
set(list_said "")
if(programs)
    set(list_said ", and its list names the ${count_of_programs} programs")
endif()
message("ok: the copies in ${README} (${checked}) are what the programs print${list_said}")
