# Usage: cmake -DROW_1=ROW [-DROW_2=ROW...] -DCHECK=COMMAND -DWORK_DIR=DIR
#        -P explain.cmake -- COMMAND [ARG...]
#
# Runs COMMAND, the explained build of a program, in a folder of this
# run's own under DIR, once with its streams apart and its record of every
# block written (HEAP_RECORD), once with both streams in one file, and has
# CHECK (heap_check, its words joined by "|") read what it wrote: an
# annotation under each line, in its place, its blocks agreeing with its
# totals and with the record, all freed, and each ROW, a row of
# tests/explain.cases for the program given as
# WHERE|LINE|STEP|ALLOCATED|FREED|KIND, holding for the line whose text it
# gives (tests/check/annotations.cpp says each check). The program must end
# with status 0.
include(${CMAKE_CURRENT_LIST_DIR}/command_after_dashes.cmake)
string(REPLACE "|" ";" check "${CHECK}")
list(GET check -1 check_path)
stop_reason(stop USAGE "cmake -DROW_1=ROW [-DROW_2=ROW...] -DCHECK=COMMAND -DWORK_DIR=DIR -P explain.cmake -- COMMAND [ARG...]"
    NEEDS ROW_1 CHECK WORK_DIR PROGRAMS "${program_path}" "${check_path}")
if(stop)
    message(FATAL_ERROR "${stop}")
endif()
make_work_dir("${WORK_DIR}" work)
execute_process(COMMAND ${CMAKE_COMMAND} -E env "HEAP_RECORD=${work}/record" ${command}
    INPUT_FILE "${work}/stdin" OUTPUT_FILE "${work}/stdout" ERROR_FILE "${work}/stderr"
    RESULT_VARIABLE status)
# CMake opens a file named for both streams once, for both: the order in it
# is the order of the writes.
execute_process(COMMAND ${command} INPUT_FILE "${work}/stdin"
    OUTPUT_FILE "${work}/both" ERROR_FILE "${work}/both")
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${program}: exit status ${status}, expected 0")
endif()

set(rows)
set(n 1)
while(DEFINED ROW_${n})
    list(APPEND rows --row "${ROW_${n}}")
    math(EXPR n "${n} + 1")
endwhile()
execute_process(COMMAND ${check} annotations ${program} "${work}/stdout" "${work}/stderr"
    "${work}/both" --record "${work}/record" ${rows}
    OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE checked)
string(STRIP "${said}" said)
if(NOT checked STREQUAL "0")
    message(FATAL_ERROR "${said}")
endif()
message("${said}")
