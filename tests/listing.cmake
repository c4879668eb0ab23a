# Usage: cmake -DRECORD=FILE -DROOT=DIR -DWORK_DIR=DIR [-DREPLACE=TEXT -DWITH=TEXT]
#        [-DEXPECTED=FILE] -P listing.cmake -- LIST...
#
# Lists the source of the program whose record is FILE, found in DIR, with
# LIST (heap_listing), with REPLACE changed to WITH
# in the record first, each \n in them a newline and each \t a tab; prints what it says and
# the listing. With EXPECTED, the listing must be that file, byte for byte.
include(${CMAKE_CURRENT_LIST_DIR}/command_after_dashes.cmake)
stop_reason(stop USAGE "cmake -DRECORD=FILE -DROOT=DIR -DWORK_DIR=DIR [-DREPLACE=TEXT -DWITH=TEXT] [-DEXPECTED=FILE] -P listing.cmake -- LIST..."
    NEEDS RECORD ROOT WORK_DIR)
if(stop)
    message(FATAL_ERROR "${stop}")
endif()
make_work_dir("${WORK_DIR}" work)
file(READ "${RECORD}" text)
if(DEFINED REPLACE)
    string(REPLACE "\\n" "\n" replace "${REPLACE}")
    string(REPLACE "\\n" "\n" with "${WITH}")
    string(REPLACE "\\t" "\t" replace "${replace}")
    string(REPLACE "\\t" "\t" with "${with}")
    string(FIND "${text}" "${replace}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${RECORD} holds no '${REPLACE}' to replace")
    endif()
    string(REPLACE "${replace}" "${with}" text "${text}")
endif()
file(WRITE "${work}/record.txt" "${text}")
set(listing "${work}/fixture.listing.txt")
execute_process(COMMAND ${command} fixture "${work}/record.txt" "${ROOT}" "${listing}"
    OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE status)
message("heap_listing ended with status ${status}: ${said}")
if(EXISTS "${listing}")
    file(READ "${listing}" got)
    message("${got}")
endif()
if(EXPECTED)
    file(READ "${EXPECTED}" want)
    if(NOT status STREQUAL "0" OR NOT got STREQUAL want)
        message(FATAL_ERROR "the listing is not ${EXPECTED}; diff it with ${listing}")
    endif()
    message("ok: the listing is ${EXPECTED}")
endif()
