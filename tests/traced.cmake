# Usage: cmake -DCHECK=COMMAND -DWORK_DIR=DIR [-DOBJCOPY=OBJCOPY] -P traced.cmake -- VALGRIND PLAIN EXPLAINED
#
# Counts the heap's traffic a second way, with no annotator: runs the plain
# program PLAIN under valgrind, which replaces operator new and delete and
# logs each call (--trace-malloc=yes) with its size and address, and the
# explained build of it, EXPLAINED, from the same source, with its record
# of every block written (HEAP_RECORD). CHECK (heap_check, its words joined
# by "|") then compares the two, block by block (tests/check/traced.cpp):
# the calls valgrind logs must be the record's blocks, in the same order,
# each free of the very block valgrind's address names, and the explained
# build's annotations what the record gives for each line. Both programs end
# with status 0. With OBJCOPY, valgrind runs a copy of PLAIN without its
# debugging information, which it needs not to log the calls, and which
# valgrind 3.19 cannot read when Clang writes it (DWARF 5): it gives up.
include(${CMAKE_CURRENT_LIST_DIR}/command_after_dashes.cmake)
set(valgrind ${command})
list(POP_BACK valgrind explained)
list(POP_BACK valgrind plain)
string(REPLACE "|" ";" check "${CHECK}")
list(GET check -1 check_path)
stop_reason(stop USAGE "cmake -DCHECK=COMMAND -DWORK_DIR=DIR [-DOBJCOPY=OBJCOPY] -P traced.cmake -- VALGRIND PLAIN EXPLAINED"
    NEEDS CHECK WORK_DIR valgrind PROGRAMS "${plain}" "${explained}" "${check_path}")
if(stop)
    message(FATAL_ERROR "${stop}")
endif()
get_filename_component(program "${plain}" NAME)
make_work_dir("${WORK_DIR}" work)
if(OBJCOPY)
    copy_without_debug(plain fault "${plain}" "${work}" ${OBJCOPY})
    if(fault)
        message(FATAL_ERROR "${fault}")
    endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env "HEAP_RECORD=${work}/record" ${explained}
    INPUT_FILE "${work}/stdin"
    OUTPUT_FILE "${work}/explained.stdout" ERROR_FILE "${work}/explained.stderr"
    RESULT_VARIABLE explained_status)
execute_process(COMMAND ${valgrind} --trace-malloc=yes ${plain} INPUT_FILE "${work}/stdin"
    OUTPUT_FILE "${work}/plain.stdout" ERROR_FILE "${work}/trace" RESULT_VARIABLE plain_status)
foreach(build explained plain)
    if(NOT ${build}_status STREQUAL "0")
        message(FATAL_ERROR "${program}: the ${build} build's exit status is ${${build}_status}, expected 0")
    endif()
endforeach()

execute_process(COMMAND ${check} traced ${program} "${work}/trace" "${work}/record"
    "${work}/explained.stderr"
    OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE checked)
string(STRIP "${said}" said)
if(NOT checked STREQUAL "0")
    message(FATAL_ERROR "${said}")
endif()
message("${said}")
