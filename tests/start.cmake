# Usage: cmake -P start.cmake -- COMMAND [ARG...]
#
# Runs COMMAND, a program under its emulator, once, for whatever the
# emulator sets up on its first run; passes when the program was built and
# the run ended with status 0.
include(${CMAKE_CURRENT_LIST_DIR}/command_after_dashes.cmake)
stop_reason(stop USAGE "cmake -P start.cmake -- COMMAND [ARG...]")
if(stop)
    message(FATAL_ERROR "${stop}")
endif()
execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${command}: exit status ${status}")
endif()
