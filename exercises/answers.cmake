# Usage: cmake -DNAME=NAME -DANSWERS=FILE -DROOT=DIR -DLIST=COMMAND
#        -P answers.cmake -- COMMAND [ARG...]
#
# Runs COMMAND, the exercise NAME built with the annotator, with the record
# of its blocks in a file beside FILE, and writes in FILE what the
# statement of each of its lines that asks for a prediction did, with LIST
# (heap_listing, its words joined by "|"), ROOT being the folder the
# record's statements are relative to.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/command_after_dashes.cmake)
if(NOT NAME OR NOT ANSWERS OR NOT ROOT OR NOT LIST OR NOT command)
    message(FATAL_ERROR "usage: cmake -DNAME=NAME -DANSWERS=FILE -DROOT=DIR -DLIST=COMMAND "
        "-P answers.cmake -- COMMAND [ARG...]")
endif()
set(record "${ANSWERS}.record")
set(ENV{HEAP_RECORD} "${record}")
execute_process(COMMAND ${command} OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE status)
unset(ENV{HEAP_RECORD})
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "the exercise ${NAME} ended with ${status}")
endif()
string(REPLACE "|" ";" list "${LIST}")
execute_process(COMMAND ${list} --answers "${record}" "${ROOT}" "${ANSWERS}"
    RESULT_VARIABLE status)
file(REMOVE "${record}")
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "the answers of ${NAME} could not be written (${status})")
endif()
