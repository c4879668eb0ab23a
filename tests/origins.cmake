# Usage: cmake -DCASE=NAME -DROW=TEXT -DSOURCE=FILE -DROOT=DIR/ -DLIBRARY=gnu|llvm
#        -DCHECK=HEAP_CHECK -DWORK_DIR=DIR -P origins.cmake -- [EMULATOR...] PROBE
#
# Runs PROBE, the explained build of SOURCE, with the argument NAME and its
# record in a file, and has heap_check origins read the record, and the
# text under its lines, against ROW, a row of tests/origins.cases, as
# LIBRARY's build records it; CHECK is heap_check, its words joined by "|".
include(${CMAKE_CURRENT_LIST_DIR}/command_after_dashes.cmake)
stop_reason(stop USAGE "cmake -DCASE=NAME -DROW=TEXT -DSOURCE=FILE -DROOT=DIR/ -DLIBRARY=gnu|llvm -DCHECK=HEAP_CHECK -DWORK_DIR=DIR -P origins.cmake -- [EMULATOR...] PROBE"
    NEEDS CASE ROW SOURCE ROOT LIBRARY CHECK WORK_DIR PROGRAMS "${program_path}")
if(stop)
    message(FATAL_ERROR "${stop}")
endif()
make_work_dir("${WORK_DIR}" work)
set(ENV{HEAP_RECORD} "${work}/record")
run_program(status COMMAND ${command} ${CASE} OUTPUT_QUIET ERROR_FILE "${work}/errors")
unset(ENV{HEAP_RECORD})
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${CASE}: the probe ended with ${status}")
endif()
string(REPLACE "|" ";" check "${CHECK}")
execute_process(COMMAND ${check} origins "${work}/record" "${work}/errors" "${SOURCE}" "${ROOT}"
    "${ROW}" ${LIBRARY} RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${CASE}: heap_check origins ended with ${status}")
endif()
