# Usage: cmake -DOUTPUT=FILE -DWORK_DIR=DIR [-DREPLACE_LINE=LINE -DWITH_LINE=LINE]
#        -P update_expected.cmake -- COMMAND [ARG...]
#
# Writes what COMMAND prints to FILE, an expected text of tests/expected/,
# as golden.cmake reads it: with newlines where a Windows program writes
# CR LF, and with REPLACE_LINE where the program printed WITH_LINE (the one
# line golden.cmake replaces the other way). Only a run that ends with
# status 0 and nothing on standard error is written; a text that has not
# changed is left as it is.
include(${CMAKE_CURRENT_LIST_DIR}/command_after_dashes.cmake)
stop_reason(stop USAGE "cmake -DOUTPUT=FILE -DWORK_DIR=DIR -P update_expected.cmake -- COMMAND [ARG...]"
    NEEDS OUTPUT WORK_DIR)
if(stop)
    message(FATAL_ERROR "${stop}")
endif()

make_work_dir("${WORK_DIR}" work)
execute_process(COMMAND ${command} INPUT_FILE "${work}/stdin"
    OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status STREQUAL "0" OR NOT errors STREQUAL "")
    message(FATAL_ERROR "${program} ended with status ${status} and standard error '${errors}': "
        "${OUTPUT} is left as it was")
endif()
string(REPLACE "\r\n" "\n" text "${text}")
if(DEFINED REPLACE_LINE)
    string(REPLACE "${WITH_LINE}\n" "${REPLACE_LINE}\n" text "${text}")
endif()
write_if_changed("${OUTPUT}" "${text}"
    "written from ${program}; read the change through before committing it")
