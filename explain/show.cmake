# Usage: cmake -DNAME=NAME -DPICTURE=FILE -DSHOWN_AS=PATH -DDRAW=COMMAND
#        -P show.cmake -- COMMAND [ARG...]
#
# Runs COMMAND, an explained program, with both its streams in one file
# beside FILE (NAME.txt), in the order they were written, and the record
# of its blocks beside it too (NAME.record, which HEAP_RECORD names); draws
# its heap from the record in FILE, an SVG picture titled NAME, with DRAW
# (heap_picture, its words joined by "|"); and then shows one line that names the program
# and its picture (as PATH), and under it, all together, what the program
# printed. A program that ends with a status other than 0 fails, once it
# is shown.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/command_after_dashes.cmake)
if(NOT NAME OR NOT PICTURE OR NOT SHOWN_AS OR NOT DRAW OR NOT command)
    message(FATAL_ERROR "usage: cmake -DNAME=NAME -DPICTURE=FILE -DSHOWN_AS=PATH -DDRAW=COMMAND "
        "-P show.cmake -- COMMAND [ARG...]")
endif()
get_filename_component(folder "${PICTURE}" DIRECTORY)
set(both "${folder}/${NAME}.txt")
set(record "${folder}/${NAME}.record")
file(REMOVE "${record}")
set(ENV{HEAP_RECORD} "${record}")
# CMake opens a file named for both streams once, for both.
execute_process(COMMAND ${command} OUTPUT_FILE "${both}" ERROR_FILE "${both}"
    RESULT_VARIABLE status)
string(REPLACE "|" ";" draw "${DRAW}")
unset(ENV{HEAP_RECORD})
execute_process(COMMAND ${draw} "${NAME}" "${record}" "${PICTURE}" RESULT_VARIABLE drawn)
get_filename_component(program "${program_path}" NAME_WE)
if(drawn STREQUAL "0")
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${program}, its heap drawn in ${SHOWN_AS}:")
else()
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${program}, whose heap could not be drawn:")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E cat "${both}")
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${NAME} ended with status ${status}")
endif()
if(NOT drawn STREQUAL "0")
    message(FATAL_ERROR "the picture of ${NAME}'s heap could not be drawn")
endif()
