# Usage: cmake -DNAME=NAME -DDRAW=COMMAND -DWORK_DIR=DIR [-DBOTH=FILE]
#        [-DREPLACE=TEXT -DWITH=TEXT] [-DEXPECTED=SVG | -DUPDATE=SVG]
#        -P picture.cmake [-- COMMAND [ARG...]]
#
# Draws the picture of a program's heap, NAME.svg in a folder of this
# run's own under DIR, with DRAW (heap_picture, its words joined by "|"),
# from what COMMAND, an explained program, writes with both streams in one
# file, or from FILE, a copy of such; and checks it against the
# annotations, read on their own, by their labels:
# - each bar's title names a block of the annotations, its size, the line
#   it was allocated under and the line it was freed under (or none), and
#   every block the annotations list has its bar;
# - each bar stands where its title says: it starts in the row of the line
#   it was allocated under and ends in the row of the line it was freed
#   under, or the last, the rows as the picture rules them;
# - the bytes in use after each line are those the annotations' totals add
#   up to;
# - where an annotation frees one of several blocks of a size from a line,
#   which the picture cannot tell apart, and only there, it says so;
# - the blocks an annotation allocates and only counts (in " and K more")
#   are said to be left out, as many as there are.
# REPLACE and WITH change the picture before it is checked, to show that a
# fault is found. Then, with EXPECTED, the picture must be that file, byte
# for byte; with UPDATE, it is written to that file, if it differs.
cmake_minimum_required(VERSION 3.18)
include(${CMAKE_CURRENT_LIST_DIR}/command_after_dashes.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/annotations.cmake)
set(usage "cmake -DNAME=NAME -DDRAW=COMMAND -DWORK_DIR=DIR [-DBOTH=FILE] "
    "[-DREPLACE=TEXT -DWITH=TEXT] [-DEXPECTED=SVG | -DUPDATE=SVG] -P picture.cmake "
    "[-- COMMAND [ARG...]]")
string(CONCAT usage ${usage})
if(NOT NAME OR NOT DRAW OR NOT WORK_DIR)
    message(FATAL_ERROR "usage: ${usage}")
endif()
if(NOT BOTH)
    stop_reason(stop USAGE "${usage}")
    if(stop)
        message(FATAL_ERROR "${stop}")
    endif()
endif()
make_work_dir("${WORK_DIR}" work)
if(NOT BOTH)
    set(BOTH "${work}/both")
    execute_process(COMMAND ${command} INPUT_FILE "${work}/stdin" OUTPUT_FILE "${BOTH}"
        ERROR_FILE "${BOTH}" RESULT_VARIABLE status)
    if(NOT status STREQUAL "0")
        message(FATAL_ERROR "${NAME}: the program ended with status ${status}")
    endif()
endif()
set(svg "${work}/${NAME}.svg")
string(REPLACE "|" ";" draw "${DRAW}")
execute_process(COMMAND ${draw} "${NAME}" "${BOTH}" "${svg}" RESULT_VARIABLE status
    ERROR_VARIABLE errors)
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${NAME}: heap_picture ended with status ${status}: ${errors}")
endif()
file(READ "${svg}" picture)
if(DEFINED REPLACE)
    string(REPLACE "${REPLACE}" "${WITH}" edited "${picture}")
    if(edited STREQUAL picture)
        message(FATAL_ERROR "${NAME}: the picture holds no '${REPLACE}' to replace")
    endif()
    set(picture "${edited}")
endif()

set(failures "")
macro(fail text)
    string(APPEND failures "\n  ${text}")
endmacro()

# The picture is text that XML can hold, or a browser shows an error in
# its place: UTF-8, each code point shortest, none a surrogate's half or
# past U+10FFFF, none a control character but tab and line ends, and
# neither U+FFFE nor U+FFFF. What is left once those are taken out is not.
foreach(byte 128 143 144 159 160 191 194 223 224 225 236 237 238 239 240 241 243 244 189 190)
    string(ASCII ${byte} x${byte})
endforeach()
set(tail "[${x128}-${x191}]")
string(JOIN "|" characters "[\t\n\r -~]" "[${x194}-${x223}]${tail}"
    "${x224}[${x160}-${x191}]${tail}" "[${x225}-${x236}${x238}]${tail}${tail}"
    "${x237}[${x128}-${x159}]${tail}" "${x239}[${x128}-${x190}]${tail}"
    "${x239}${x191}[${x128}-${x189}]" "${x240}[${x144}-${x191}]${tail}${tail}"
    "[${x241}-${x243}]${tail}${tail}${tail}" "${x244}[${x128}-${x143}]${tail}${tail}")
string(REGEX REPLACE "${characters}" "" left "${picture}")
if(NOT left STREQUAL "")
    string(SUBSTRING "${left}" 0 4 first)
    string(HEX "${first}" first)
    fail("the picture holds bytes that are no character XML can hold, the first ${first}")
endif()

# The annotations, by their labels, in order: row K stands under line K of
# standard output, and the one at exit last. Each block they list is
# SIZE|FROM|TO, TO the row that freed it or "end"; those allocated and not
# yet freed wait in live_FROM (annotations.cmake).
file(STRINGS "${BOTH}" annotations REGEX "^\\[(heap\\]    |at exit\\] )")
set(row 0)
set(exit_row "")
set(blocks "")
set(in_use 0)
set(uses "")
set(only_counted 0)
set(guessed "")
set(counts "allocated +([0-9]+) blocks? +([0-9]+) bytes? +freed +[0-9]+ blocks? +([0-9]+) bytes?")
foreach(annotation IN LISTS annotations)
    string(REGEX REPLACE "\r$" "" annotation "${annotation}")
    math(EXPR row "${row} + 1")
    set(live_${row} "")
    set(unlisted 0)
    if(annotation MATCHES "^\\[at exit\\] ")
        set(exit_row ${row})
    endif()
    string(SUBSTRING "${annotation}" 10 -1 text)
    set(tokens "")
    if(text MATCHES "^${counts}(   (.*))?$")
        set(unlisted ${CMAKE_MATCH_1})
        math(EXPR in_use "${in_use} + ${CMAKE_MATCH_2} - ${CMAKE_MATCH_3}")
        string(REGEX REPLACE " and [0-9]+ more$" "" tokens "${CMAKE_MATCH_5}")
    endif()
    # "untouched", or words in place of the counts: no block.
    list(APPEND uses "${row}|${in_use}")
    string(REPLACE " " ";" tokens "${tokens}")
    # The blocks allocated that the list leaves to " and K more" are those
    # it does not list.
    set(allocated ${tokens})
    list(FILTER allocated INCLUDE REGEX "^\\+")
    list(LENGTH allocated listed)
    math(EXPR unlisted "${unlisted} - ${listed}")
    set(cut_${row} FALSE)
    if(unlisted GREATER 0)
        set(cut_${row} TRUE)
        math(EXPR only_counted "${only_counted} + ${unlisted}")
    endif()
    foreach(token IN LISTS tokens)
        read_block(${row} ${token})
        if(NOT block_fault STREQUAL "")
            fail("annotation ${row}: ${block_fault}")
        elseif(block_paired)
            list(APPEND blocks "${block_size}|${block_from}|${row}")
            if(block_guessed AND guessed STREQUAL "")
                set(guessed "annotation ${row} frees one of several blocks of ${block_size} bytes from line ${block_from}")
            endif()
        endif()
    endforeach()
endforeach()
foreach(from RANGE ${row})
    foreach(size IN LISTS live_${from})
        list(APPEND blocks "${size}|${from}|end")
    endforeach()
endforeach()

# Where a row of the annotations stands, as the picture's titles say it.
function(say_row row out)
    if(row STREQUAL exit_row)
        set(${out} "at exit" PARENT_SCOPE)
    else()
        set(${out} "under line ${row}" PARENT_SCOPE)
    endif()
endfunction()
function(say_block block out)
    string(REPLACE "|" ";" block "${block}")
    list(GET block 0 size)
    list(GET block 1 from)
    list(GET block 2 to)
    say_row(${from} from)
    if(to STREQUAL "end")
        set(to "still in use at the end")
    else()
        say_row(${to} to)
        set(to "freed ${to}")
    endif()
    set(${out} "${size} bytes, allocated ${from}, ${to}" PARENT_SCOPE)
endfunction()

# The rows' bands, from the rules drawn across the picture at each row's
# top and under the last: row K stands from rule K down to rule K + 1.
string(REGEX MATCHALL "<rect x=\"0\" y=\"[0-9]+\" width=\"[0-9]+\" height=\"1\"" rules
    "${picture}")
set(rule_tops "")
foreach(rule IN LISTS rules)
    string(REGEX REPLACE ".* y=\"([0-9]+)\".*" "\\1" y "${rule}")
    list(APPEND rule_tops ${y})
endforeach()
list(LENGTH rule_tops rule_count)
math(EXPR rows_ruled "${rule_count} - 1")
if(NOT rows_ruled EQUAL row)
    fail("the picture rules ${rows_ruled} rows, the annotations are ${row}")
    set(rule_tops "")
endif()
# Fails unless TOP <= Y (or TOP < Y where ABOVE is "<") and Y <= BOTTOM
# (or Y < BOTTOM where BELOW is "<"), with TOP and BOTTOM the band of ROW,
# or a row's band wherever the rows are not ruled as they should be.
function(check_in_band what y row above below)
    if(rule_tops STREQUAL "")
        return()
    endif()
    math(EXPR next "${row} + 1")
    list(GET rule_tops ${row} bottom)
    math(EXPR row "${row} - 1")
    list(GET rule_tops ${row} top)
    if((above STREQUAL "<" AND NOT y GREATER top) OR y LESS top
            OR (below STREQUAL "<" AND NOT y LESS bottom) OR y GREATER bottom)
        set(failures "${failures}\n  ${what} at y ${y}, outside its row, ${top} to ${bottom}"
            PARENT_SCOPE)
    endif()
endfunction()

# The picture's bars and bytes in use, read back from their titles, each
# drawn within its rows: a block's bar from within the row that allocated
# it down to within the row that freed it, or the last.
string(REGEX MATCHALL "<rect [^>]*><title>[^<]*</title>" bars "${picture}")
set(drawn "")
set(drawn_uses "")
foreach(bar IN LISTS bars)
    if(NOT bar MATCHES " y=\"([0-9]+)\" [^>]* height=\"([0-9]+)\"")
        fail("a bar with no y or height: ${bar}")
        continue()
    endif()
    set(y ${CMAKE_MATCH_1})
    math(EXPR end "${y} + ${CMAKE_MATCH_2}")
    string(REGEX REPLACE "^.*(<title>)" "\\1" title "${bar}")
    if(title MATCHES "^<title>([0-9]+) bytes?, allocated (under line ([0-9]+)|at exit), (freed under line ([0-9]+)|freed at exit|still in use at the end)</title>$")
        set(size "${CMAKE_MATCH_1}")
        set(from "${CMAKE_MATCH_3}")
        if(CMAKE_MATCH_2 STREQUAL "at exit")
            set(from "${exit_row}")
        endif()
        set(to "${CMAKE_MATCH_5}")
        set(last "${to}")
        if(CMAKE_MATCH_4 STREQUAL "freed at exit")
            set(to "${exit_row}")
            set(last "${to}")
        elseif(NOT CMAKE_MATCH_4 MATCHES "^freed")
            set(to end)
            set(last ${row})
        endif()
        list(APPEND drawn "${size}|${from}|${to}")
        say_block("${size}|${from}|${to}" said)
        check_in_band("the bar of ${said} starts" ${y} ${from} "" "<")
        check_in_band("the bar of ${said} ends" ${end} ${last} "<" "")
    elseif(title MATCHES "^<title>(after line ([0-9]+)|at exit): (-?[0-9]+) bytes? in use</title>$")
        set(at "${CMAKE_MATCH_2}")
        if(CMAKE_MATCH_1 STREQUAL "at exit")
            set(at "${exit_row}")
        endif()
        list(APPEND drawn_uses "${at}|${CMAKE_MATCH_3}")
        say_row(${at} where)
        check_in_band("the bar of the bytes in use ${where} starts" ${y} ${at} "" "<")
        check_in_band("the bar of the bytes in use ${where} ends" ${end} ${at} "<" "")
    endif()
endforeach()

set(room 0)
if(picture MATCHES " ([0-9]+) more have no room")
    set(room ${CMAKE_MATCH_1})
endif()
foreach(block IN LISTS blocks)
    list(FIND drawn "${block}" at)
    if(at GREATER -1)
        list(REMOVE_AT drawn ${at})
    elseif(room GREATER 0)
        math(EXPR room "${room} - 1")
    else()
        say_block("${block}" said)
        fail("the annotations list a block of ${said}, which the picture does not draw")
    endif()
endforeach()
foreach(block IN LISTS drawn)
    say_block("${block}" said)
    fail("the picture draws a block of ${said}, which the annotations do not list")
endforeach()
if(NOT room EQUAL 0)
    fail("the picture says ${room} more blocks have no room than the annotations list")
endif()

foreach(use IN LISTS uses)
    string(REPLACE "|" ";" use "${use}")
    list(GET use 0 at)
    list(GET use 1 bytes)
    list(FIND drawn_uses "${at}|${bytes}" found)
    if(found EQUAL -1)
        say_row(${at} where)
        fail("the picture does not show ${bytes} bytes in use ${where}, as the annotations add up")
    endif()
endforeach()
list(LENGTH uses want)
list(LENGTH drawn_uses got)
if(NOT want EQUAL got)
    fail("the picture shows the bytes in use after ${got} lines, the annotations ${want}")
endif()

set(said_counted 0)
if(picture MATCHES "([0-9]+) blocks? that the annotations only count")
    set(said_counted ${CMAKE_MATCH_1})
endif()
if(NOT said_counted EQUAL only_counted)
    fail("the picture says ${said_counted} blocks are only counted, the annotations ${only_counted}")
endif()

# Where the annotations leave open which block was freed, and only there,
# the picture says that it cannot tell.
set(says_guessed FALSE)
if(picture MATCHES "the picture cannot tell which")
    set(says_guessed TRUE)
endif()
if(NOT guessed STREQUAL "" AND NOT says_guessed)
    fail("${guessed}, and the picture does not say that it cannot tell which")
elseif(guessed STREQUAL "" AND says_guessed)
    fail("the picture says it cannot tell which block was freed, where the annotations leave no doubt")
endif()

if(NOT failures STREQUAL "")
    message(FATAL_ERROR "${NAME}: the picture and the annotations disagree (${svg}):${failures}")
endif()
list(LENGTH blocks count)
message("ok: ${NAME}'s picture draws the ${count} blocks its annotations list")

if(EXPECTED AND NOT EXISTS "${EXPECTED}")
    message(FATAL_ERROR "${NAME}: there is no ${EXPECTED}: draw it with "
        "$ENV{DEMOS_BUILD_COMMAND} --target update_pictures")
elseif(EXPECTED)
    file(READ "${EXPECTED}" want)
    if(NOT want STREQUAL picture)
        # The first line that differs.
        string(REPLACE ";" "," want "${want}")
        string(REPLACE ";" "," got "${picture}")
        string(REPLACE "\n" ";" want "${want}")
        string(REPLACE "\n" ";" got "${got}")
        list(LENGTH got got_count)
        set(n 0)
        foreach(line IN LISTS want)
            set(other "")
            if(n LESS got_count)
                list(GET got ${n} other)
            endif()
            math(EXPR n "${n} + 1")
            if(NOT line STREQUAL other)
                set(there "${line}")
                break()
            endif()
        endforeach()
        message(FATAL_ERROR "${NAME}: ${EXPECTED} is not the picture drawn (${svg}): at line "
            "${n}, '${there}' there, '${other}' drawn; if the change is meant, rewrite the copies "
            "with $ENV{DEMOS_BUILD_COMMAND} --target update_pictures")
    endif()
    message("ok: ${EXPECTED} is the picture drawn")
elseif(UPDATE)
    write_if_changed("${UPDATE}" "${picture}" "drawn anew; look at the change before committing it")
endif()
