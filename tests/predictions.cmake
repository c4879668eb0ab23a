# Usage: cmake -DSOURCE=FILE -DROOT=DIR -DLIST=COMMAND -DEXPECTED=FILE -DWORK_DIR=DIR
#        -P predictions.cmake -- [EMULATOR...] PROBE
#
# Runs PROBE, the explained build of SOURCE, with its record in a file, and
# has LIST (heap_listing, its words joined by "|") check the predictions
# of SOURCE's lines against it: what it says must be EXPECTED's text.
include(${CMAKE_CURRENT_LIST_DIR}/command_after_dashes.cmake)
stop_reason(stop USAGE "cmake -DSOURCE=FILE -DROOT=DIR -DLIST=COMMAND -DEXPECTED=FILE -DWORK_DIR=DIR -P predictions.cmake -- [EMULATOR...] PROBE"
    NEEDS SOURCE ROOT LIST EXPECTED WORK_DIR PROGRAMS "${program_path}")
if(stop)
    message(FATAL_ERROR "${stop}")
endif()
make_work_dir("${WORK_DIR}" work)
set(ENV{HEAP_RECORD} "${work}/record")
run_program(status COMMAND ${command} OUTPUT_QUIET ERROR_FILE "${work}/errors")
unset(ENV{HEAP_RECORD})
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "the probe ended with ${status}")
endif()
string(REPLACE "|" ";" list "${LIST}")
execute_process(COMMAND ${list} predictions "${work}/record" "${ROOT}" "${work}/listing.txt"
    OUTPUT_VARIABLE said RESULT_VARIABLE status)
file(WRITE "${work}/said.txt" "${said}")
file(READ "${EXPECTED}" expected)
if(NOT status STREQUAL "0" OR NOT said STREQUAL expected)
    message(FATAL_ERROR "heap_listing ended with ${status} and said:\n${said}\n"
        "expected ${EXPECTED}'s text; diff it with ${work}/said.txt")
endif()
message("ok: ${said}")
