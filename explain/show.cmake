# Usage: cmake -DNAME=NAME -DPICTURE=FILE -DSHOWN_AS=PATH -DDRAW=COMMAND
#        -DLISTED_AS=PATH -DLIST=COMMAND -DROOT=DIR [-DCHECKED=WHAT]
#        [-DSOURCES=FILES -DSOURCE_DIR=DIR] -P show.cmake -- COMMAND [ARG...]
#
# Runs COMMAND, an explained program, with both its streams in one file
# beside FILE (NAME.txt), in the order they were written, and the record
# of its blocks beside it too (NAME.record, which HEAP_RECORD names); draws
# its heap from the record in FILE, an SVG picture titled NAME, with DRAW
# (heap_picture, its words joined by "|"); lists its source, found in DIR,
# with each statement's blocks, in NAME.listing.txt beside FILE, with LIST
# (heap_listing, likewise joined); and then shows one line that names the
# program, its picture and its listing (as the PATHs), and under it, all
# together, what the program printed, then how the predictions that its
# source makes went, where it makes some: those of the files the record
# names, and of FILES, the program's own (joined by "|", relative to DIR),
# where it names none of their lines. A program that ends with a
# status other than 0 fails, once it is shown.
#
# A program built with checks, WHAT (their name, as "GNU's checked mode"),
# writes their report of a mistake apart, to NAME.report.txt beside FILE
# (HEAP_REPORT names it), with all the program writes to C's stderr, and
# its undefined-behaviour sanitizer ends by abort. After what it printed,
# the file is named, unless empty; where no "[error]" line was written,
# that no check found a mistake is not said to mean that there is none.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/command_after_dashes.cmake)
if(NOT NAME OR NOT PICTURE OR NOT SHOWN_AS OR NOT DRAW OR NOT LISTED_AS OR NOT LIST OR NOT ROOT
        OR NOT command)
    message(FATAL_ERROR "usage: cmake -DNAME=NAME -DPICTURE=FILE -DSHOWN_AS=PATH -DDRAW=COMMAND "
        "-DLISTED_AS=PATH -DLIST=COMMAND -DROOT=DIR -P show.cmake -- COMMAND [ARG...]")
endif()
get_filename_component(folder "${PICTURE}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
set(both "${folder}/${NAME}.txt")
set(record "${folder}/${NAME}.record")
file(REMOVE "${record}")
set(ENV{HEAP_RECORD} "${record}")
set(report "${folder}/${NAME}.report.txt")
file(REMOVE "${report}")
if(CHECKED)
    set(ENV{HEAP_REPORT} "${report}")
    # GCC's undefined-behaviour sanitizer, whose runtime is not the address
    # sanitizer's, then ends by abort, as the library's checks do, where
    # the annotator sees it.
    set(ENV{UBSAN_OPTIONS} "$ENV{UBSAN_OPTIONS}:abort_on_error=1")
endif()
# CMake opens a file named for both streams once, for both.
execute_process(COMMAND ${command} OUTPUT_FILE "${both}" ERROR_FILE "${both}"
    RESULT_VARIABLE status)
string(REPLACE "|" ";" draw "${DRAW}")
unset(ENV{HEAP_RECORD})
unset(ENV{HEAP_REPORT})
execute_process(COMMAND ${draw} "${NAME}" "${record}" "${PICTURE}" RESULT_VARIABLE drawn)
string(REPLACE "|" ";" list "${LIST}")
string(REPLACE "|" ";" sources "${SOURCES}")
set(source_files)
foreach(source IN LISTS sources)
    get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${SOURCE_DIR}")
    list(APPEND source_files "${source}")
endforeach()
execute_process(COMMAND ${list} "${NAME}" "${record}" "${ROOT}" "${folder}/${NAME}.listing.txt"
    ${source_files} RESULT_VARIABLE listed OUTPUT_VARIABLE predictions)
get_filename_component(program "${program_path}" NAME_WE)
set(drawn_said "its heap drawn in ${SHOWN_AS}")
if(NOT drawn STREQUAL "0")
    set(drawn_said "whose heap could not be drawn")
endif()
set(listed_said "its source listed in ${LISTED_AS}")
if(NOT listed STREQUAL "0")
    set(listed_said "whose source could not be listed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${program}, ${drawn_said}, ${listed_said}:")
execute_process(COMMAND ${CMAKE_COMMAND} -E cat "${both}")
# How each prediction of its source ("// heap: +8 -4") went, if it has any.
if(NOT predictions STREQUAL "")
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo_append "${predictions}")
endif()
if(CHECKED)
    file(READ "${both}" shown_text)
    if(status STREQUAL "0" AND NOT shown_text MATCHES "(^|\n)\\[error\\] ")
        execute_process(COMMAND ${CMAKE_COMMAND} -E echo
            "No mistake was found by ${CHECKED} and the sanitizers. They find many, not all: README's table says which.")
    endif()
    set(report_size 0)
    if(EXISTS "${report}")
        file(SIZE "${report}" report_size)
    endif()
    if(report_size GREATER 0)
        file(RELATIVE_PATH report_as "${ROOT}" "${report}")
        if(report_as MATCHES "^\\.\\./")
            set(report_as "${report}")
        endif()
        execute_process(COMMAND ${CMAKE_COMMAND} -E echo
            "The checks' full report, with what the program wrote to C's stderr: ${report_as}")
    endif()
endif()
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${NAME} ended with status ${status}")
endif()
if(NOT drawn STREQUAL "0")
    message(FATAL_ERROR "the picture of ${NAME}'s heap could not be drawn")
endif()
if(NOT listed STREQUAL "0")
    message(FATAL_ERROR "the listing of ${NAME}'s source could not be written")
endif()
