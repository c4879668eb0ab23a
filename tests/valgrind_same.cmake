# Usage: cmake -DTOOL=memcheck|helgrind -DCASE=NAME -DWORK_DIR=DIR [-DOBJCOPY=OBJCOPY]
#        -P valgrind_same.cmake -- VALGRIND PLAIN EXPLAINED
#
# Runs the probe PLAIN, built without the annotator, and EXPLAINED, built
# from the same source with it, each with the argument NAME, under
# valgrind's TOOL, and passes when the explained build's report is the
# plain build's: with memcheck, the same leak summary, kind by kind, to the
# byte (the annotator keeps nothing in front of a block, and a pointer the
# program keeps is malloc's own); with helgrind, no data race in a function
# where the plain build has none (GNU's library writes a stream's width
# without a lock, in both). With OBJCOPY, valgrind runs copies of both
# without their debugging information, which valgrind 3.19 cannot read
# when Clang writes it (DWARF 5).
include(${CMAKE_CURRENT_LIST_DIR}/command_after_dashes.cmake)
set(valgrind ${command})
list(POP_BACK valgrind explained)
list(POP_BACK valgrind plain)
stop_reason(stop USAGE "cmake -DTOOL=memcheck|helgrind -DCASE=NAME -DWORK_DIR=DIR [-DOBJCOPY=OBJCOPY] -P valgrind_same.cmake -- VALGRIND PLAIN EXPLAINED"
    NEEDS TOOL CASE WORK_DIR valgrind PROGRAMS "${plain}" "${explained}")
if(stop)
    message(FATAL_ERROR "${stop}")
endif()
if(TOOL STREQUAL "memcheck")
    set(options --leak-check=full --soname-synonyms=somalloc=nouserintercepts)
    set(wanted "(definitely lost|indirectly lost|possibly lost|still reachable): [^\n]*")
else()
    set(options --tool=helgrind)
    set(wanted "Possible data race during [^\n]*\n[^\n]*\n[^\n]* at 0x[0-9A-F]+: [^(\n]*")
endif()
make_work_dir("${WORK_DIR}" work)
foreach(build plain explained)
    if(OBJCOPY)
        copy_without_debug(${build} fault "${${build}}" "${work}" ${OBJCOPY})
        if(fault)
            message(FATAL_ERROR "${fault}")
        endif()
    endif()
    execute_process(COMMAND ${valgrind} ${options} ${${build}} ${CASE}
        INPUT_FILE "${work}/stdin" OUTPUT_FILE "${work}/${build}.stdout"
        ERROR_FILE "${work}/${build}.report" RESULT_VARIABLE status)
    file(READ "${work}/${build}.report" report)
    string(REGEX REPLACE "==[0-9]+== ?" "" report "${report}")
    string(REGEX MATCHALL "${wanted}" found "${report}")
    # A race is named by the function it was found in.
    list(TRANSFORM found REPLACE "^Possible data race during [^\n]*\n[^\n]*\n[^\n]*: " "")
    list(REMOVE_DUPLICATES found)
    set(${build}_found "${found}")
endforeach()
if(TOOL STREQUAL "memcheck" AND NOT explained_found STREQUAL plain_found)
    list(JOIN plain_found "\n    " plain_found)
    list(JOIN explained_found "\n    " explained_found)
    message(FATAL_ERROR "${CASE}: memcheck's leak summary of the explained build is\n    "
        "${explained_found}\n  where the plain build's is\n    ${plain_found}")
endif()
if(TOOL STREQUAL "helgrind")
    set(added ${explained_found})
    if(plain_found)
        list(REMOVE_ITEM added ${plain_found})
    endif()
    if(added)
        list(JOIN added "\n    " added)
        message(FATAL_ERROR "${CASE}: helgrind finds data races in the explained build that the "
            "plain build does not have, in:\n    ${added}")
    endif()
endif()
message("ok: ${CASE}: ${TOOL}'s report of the explained build is the plain build's")
