# Usage: cmake -DLIMITS=MIB[;MIB...] -DCHECK=HEAP_CHECK -DWORK_DIR=DIR
#        -P held.cmake -- PRLIMIT PLAIN EXPLAINED
#
# Runs the probe PLAIN, built without the annotator, and EXPLAINED, built
# from the same source with it, under each limit of the address space (in
# MiB) that PRLIMIT sets, and reads how many 16-byte blocks each held
# before operator new gave up, and how many more once it gave back every
# second one. Passes when, from each limit to the next, the explained build
# held at least half as many more at first as the plain one, the
# annotator's table of the blocks held costing at most as much as the
# blocks do (what it holds at one limit also pays for the debug
# information it reads, once, which turns on what the machine has
# installed), and its annotation counts every block allocated as freed
# (heap_check freed).
include(${CMAKE_CURRENT_LIST_DIR}/command_after_dashes.cmake)
set(prlimit ${command})
list(POP_BACK prlimit explained)
list(POP_BACK prlimit plain)
stop_reason(stop USAGE
    "cmake -DLIMITS=MIB[;MIB...] -DCHECK=HEAP_CHECK -DWORK_DIR=DIR -P held.cmake -- PRLIMIT PLAIN EXPLAINED"
    NEEDS LIMITS CHECK WORK_DIR prlimit PROGRAMS "${plain}" "${explained}" "${CHECK}")
if(stop)
    message(FATAL_ERROR "${stop}")
endif()
make_work_dir("${WORK_DIR}" work)
set(failed "")
foreach(limit IN LISTS LIMITS)
    math(EXPR bytes "${limit} * 1024 * 1024")
    foreach(build plain explained)
        execute_process(COMMAND ${prlimit} --as=${bytes} ${${build}} OUTPUT_VARIABLE held
            ERROR_FILE "${work}/${build}.${limit}.errors" RESULT_VARIABLE status)
        if(NOT status STREQUAL "0" OR NOT held MATCHES "^([0-9]+) ([0-9]+)\n$")
            message(FATAL_ERROR "${limit} MiB: the ${build} build ended with ${status}, "
                "printing '${held}', not the blocks it held")
        endif()
        set(held_${build} ${CMAKE_MATCH_1})
        math(EXPR all "${CMAKE_MATCH_1} + ${CMAKE_MATCH_2}")
    endforeach()
    # Every block held, then given back, each found in the table.
    execute_process(COMMAND ${CHECK} freed "${work}/explained.${limit}.errors" ${all}
        OUTPUT_QUIET ERROR_VARIABLE said RESULT_VARIABLE status)
    if(NOT status STREQUAL "0")
        string(APPEND failed "\n  ${limit} MiB: ${said}")
    endif()
    math(EXPR share "${held_explained} * 1000 / ${held_plain}")
    string(REGEX REPLACE "([0-9])$" ".\\1" share "${share}")
    message(STATUS "${limit} MiB: plain ${held_plain} blocks, explained ${held_explained} (${share}%)")
    if(DEFINED below)
        math(EXPR more_plain "${held_plain} - ${below_plain}")
        math(EXPR more_explained "${held_explained} - ${below_explained}")
        math(EXPR share "${more_explained} * 1000 / ${more_plain}")
        string(REGEX REPLACE "([0-9])$" ".\\1" share "${share}")
        message(STATUS "${below} to ${limit} MiB: plain ${more_plain} blocks more, explained "
            "${more_explained} (${share}%)")
        math(EXPR twice "${more_explained} * 2")
        if(twice LESS more_plain)
            string(APPEND failed "\n  ${below} to ${limit} MiB: ${more_explained} blocks more "
                "explained, fewer than half of the plain build's ${more_plain}")
        endif()
    endif()
    set(below ${limit})
    set(below_plain ${held_plain})
    set(below_explained ${held_explained})
endforeach()
if(failed)
    message(FATAL_ERROR "the annotator's table cost more than the blocks it keeps:${failed}")
endif()
