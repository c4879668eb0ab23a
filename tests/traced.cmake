# Usage: cmake -DWORK_DIR=DIR [-DOBJCOPY=OBJCOPY] -P traced.cmake -- VALGRIND PLAIN EXPLAINED
#
# Counts the heap's traffic a second way, with no annotator: runs the plain
# program PLAIN under valgrind, which replaces operator new and delete and
# logs each call (--trace-malloc=yes) with its size and address, and the
# explained build of it, EXPLAINED, from the same source. Passes when the
# calls valgrind logs are, block by block, those the annotations list, in
# the same order:
# - a +N where valgrind saw operator new give N bytes, a -N or -N@L where it
#   saw operator delete take back a block (a null one is no block);
# - each block freed is the one that valgrind's address names: of the size
#   the annotation gives, allocated under the line it names (its own for
#   -N).
# Both programs end with status 0. Every annotation must list all its
# blocks: one cut short ("and K more") cannot be compared. With OBJCOPY,
# valgrind runs a copy of PLAIN without its debugging information, which it
# needs not to log the calls, and which valgrind 3.19 cannot read when Clang
# writes it (DWARF 5): it gives up.
include(${CMAKE_CURRENT_LIST_DIR}/command_after_dashes.cmake)
set(valgrind ${command})
list(POP_BACK valgrind explained)
list(POP_BACK valgrind plain)
stop_reason(stop USAGE "cmake -DWORK_DIR=DIR [-DOBJCOPY=OBJCOPY] -P traced.cmake -- VALGRIND PLAIN EXPLAINED"
    NEEDS WORK_DIR valgrind PROGRAMS "${plain}" "${explained}")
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
execute_process(COMMAND ${explained} INPUT_FILE "${work}/stdin"
    OUTPUT_FILE "${work}/explained.stdout" ERROR_FILE "${work}/explained.stderr"
    RESULT_VARIABLE explained_status)
execute_process(COMMAND ${valgrind} --trace-malloc=yes ${plain} INPUT_FILE "${work}/stdin"
    OUTPUT_FILE "${work}/plain.stdout" ERROR_FILE "${work}/trace" RESULT_VARIABLE plain_status)
foreach(build explained plain)
    if(NOT ${build}_status STREQUAL "0")
        message(FATAL_ERROR "${program}: the ${build} build's exit status is ${${build}_status}, expected 0")
    endif()
endforeach()

# The annotations' blocks, in order: block_N as "+" or "-", the size, and the
# line it was allocated under, which for a block freed is the line it
# names, or its own.
file(STRINGS "${work}/explained.stderr" notes REGEX "^\\[(heap|at exit)\\] ")
set(blocks 0)
set(line 0)
foreach(note IN LISTS notes)
    math(EXPR line "${line} + 1")
    if(note MATCHES " and [0-9]+ more$")
        message(FATAL_ERROR "${program}: annotation ${line} lists only its first blocks, which cannot be compared block by block: '${note}'")
    endif()
    string(REGEX MATCHALL "[-+][0-9]+(@[0-9]+)?" tokens "${note}")
    foreach(token IN LISTS tokens)
        string(REGEX MATCH "^([-+])([0-9]+)@?([0-9]*)$" token "${token}")
        set(from "${CMAKE_MATCH_3}")
        if(from STREQUAL "")
            set(from ${line})
        endif()
        math(EXPR blocks "${blocks} + 1")
        set(block_${blocks} ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${from} ${line})
    endforeach()
endforeach()

# What valgrind logged, in order, each as the annotation would list it: a
# block allocated is known by its address until it is freed, as
# at_ADDRESS, its size and the line of the annotation that lists it.
file(STRINGS "${work}/trace" trace REGEX "^--[0-9]+-- _Z[nd][wla]")
set(calls 0)
set(failures "")
foreach(call IN LISTS trace)
    if(call MATCHES "^--[0-9]+-- _Zn[wa][A-Za-z0-9_]*\\(([0-9]+)[^)]*\\) = (0x[0-9A-Fa-f]+)$")
        set(seen + ${CMAKE_MATCH_1})
        set(address ${CMAKE_MATCH_2})
    elseif(call MATCHES "^--[0-9]+-- _Zd[la][A-Za-z0-9_]*\\((0x[0-9A-Fa-f]+)")
        set(address ${CMAKE_MATCH_1})
        if(address MATCHES "^0x0+$")
            continue()
        elseif(NOT DEFINED at_${address})
            string(APPEND failures "\n  valgrind: '${call}' frees a block that no operator new gave")
            break()
        endif()
        list(GET at_${address} 0 size)
        set(seen - ${size})
    else()
        continue()
    endif()
    math(EXPR calls "${calls} + 1")
    if(calls GREATER blocks)
        string(APPEND failures "\n  valgrind saw ${seen} as block ${calls}, after the ${blocks} the annotations list")
        break()
    endif()
    list(GET block_${calls} 0 sign)
    list(GET block_${calls} 1 size)
    list(GET block_${calls} 3 listed_under)
    if(NOT "${sign};${size}" STREQUAL "${seen}")
        string(REPLACE ";" "" seen "${seen}")
        string(APPEND failures "\n  block ${calls}, under line ${listed_under}: ${sign}${size} in the annotation, ${seen} by valgrind ('${call}')")
        break()
    endif()
    list(GET block_${calls} 2 from)
    if(sign STREQUAL "+")
        set(at_${address} ${size} ${listed_under})
    else()
        list(GET at_${address} 1 allocated_under)
        if(NOT from EQUAL allocated_under)
            string(APPEND failures "\n  block ${calls}, under line ${listed_under}: -${size} freed, said to be allocated under line ${from}, but valgrind's address is of the block allocated under line ${allocated_under}")
        endif()
        unset(at_${address})
    endif()
endforeach()
if(failures STREQUAL "" AND NOT calls EQUAL blocks)
    math(EXPR next "${calls} + 1")
    list(GET block_${next} 0 sign)
    list(GET block_${next} 1 size)
    list(GET block_${next} 3 listed_under)
    string(APPEND failures "\n  valgrind saw ${calls} blocks; the annotations list ${blocks}, the next ${sign}${size} under line ${listed_under}")
endif()
if(NOT failures STREQUAL "")
    message(FATAL_ERROR "${program}, under valgrind and annotated:${failures}")
endif()
message("ok: ${program}: the ${blocks} blocks valgrind saw are those the annotations list, in order, each freed under the line it names")
