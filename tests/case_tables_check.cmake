# Usage: cmake -DCASE=NAME -DWORK_DIR=DIR -P case_tables_check.cmake
#
# The check that CTest reads as it reads the tests (case_tables.cmake),
# written for a table of this run's folder, and run as the table then is:
#   unchanged: it passes;
#   row-removed: a row gone, it says that configuring is due, naming the table;
#   table-gone: the table gone, the same.
include(${CMAKE_CURRENT_LIST_DIR}/command_after_dashes.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/case_tables.cmake)
make_work_dir("${WORK_DIR}" work)
set(table "${work}/fixture.cases")
file(WRITE "${table}" "# case | value\none | 1\ntwo | 2\n")
read_case_table("${table}" fixture case value)
check_case_tables_when_testing("configure-again" "${work}/check.cmake")
if(CASE STREQUAL "row-removed")
    file(WRITE "${table}" "# case | value\none | 1\n")
elseif(CASE STREQUAL "table-gone")
    file(REMOVE "${table}")
elseif(NOT CASE STREQUAL "unchanged")
    message(FATAL_ERROR "case_tables_check.cmake: no case ${CASE}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -P "${work}/check.cmake" RESULT_VARIABLE status
    OUTPUT_VARIABLE said ERROR_VARIABLE said)
string(REGEX REPLACE "[ \n]+" " " said "${said}")
string(FIND "${said}" "configuring is due: ${table} changed since configuring" at)
if(CASE STREQUAL "unchanged" AND NOT status EQUAL 0)
    message(FATAL_ERROR "${CASE}: the check failed (${status}): ${said}")
elseif(NOT CASE STREQUAL "unchanged" AND (status EQUAL 0 OR at EQUAL -1 OR
        NOT said MATCHES "configure-again"))
    message(FATAL_ERROR "${CASE}: the check did not say that configuring is due (${status}): "
        "${said}")
endif()
message("ok: ${CASE}: status ${status}")
