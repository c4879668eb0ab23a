# Usage: cmake -DROW_1=ROW [-DROW_2=ROW...] -DWORK_DIR=DIR -P explain.cmake -- COMMAND [ARG...]
#
# Runs COMMAND, the explained build of a program, in a folder of this
# run's own under DIR, and reads the annotation it writes on standard error
# under each line of its standard output. Passes when
# - there is one annotation for each line, in that line's place when both
#   streams go to one file, and one more, at exit, after the last line;
# - each ROW, a row of tests/explain.cases for the program, given as
#   WHERE|LINE|STEP|ALLOCATED|FREED|KIND (WHERE its file and line), holds
#   for the line whose text it gives, found in the output whatever its
#   place;
# - each annotation's blocks, listed after its totals, agree with them: as
#   many +N as blocks allocated and -N as blocks freed, their sizes summing
#   to the bytes (where the list is not cut short, with "and K more"), and
#   each -N@L, freed here and allocated under line L, names an earlier line
#   under which a +N stands that was not freed since;
# - all that was allocated was freed: blocks and bytes, summed over all the
#   annotations, the one at exit included.
# A failure of a row says which kind of row it is: what the standard
# requires, or what the libraries we build with do.
include(${CMAKE_CURRENT_LIST_DIR}/command_after_dashes.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/annotations.cmake)
stop_reason(stop USAGE "cmake -DROW_1=ROW [-DROW_2=ROW...] -DWORK_DIR=DIR -P explain.cmake -- COMMAND [ARG...]"
    NEEDS ROW_1 WORK_DIR)
if(stop)
    message(FATAL_ERROR "${stop}")
endif()
make_work_dir("${WORK_DIR}" work)
execute_process(COMMAND ${command} INPUT_FILE "${work}/stdin"
    OUTPUT_FILE "${work}/stdout" ERROR_FILE "${work}/stderr" RESULT_VARIABLE status)
# CMake opens a file named for both streams once, for both: the order in it
# is the order of the writes.
execute_process(COMMAND ${command} INPUT_FILE "${work}/stdin"
    OUTPUT_FILE "${work}/both" ERROR_FILE "${work}/both")

set(failures "")
macro(fail text)
    string(APPEND failures "\n  ${text}")
endmacro()

# Sets PREFIX_count and PREFIX_1, PREFIX_2, ... to the lines of FILE,
# without their line ends (a carriage return before the newline included).
function(read_lines file prefix)
    file(READ "${file}" text)
    set(count 0)
    while(NOT text STREQUAL "")
        string(FIND "${text}" "\n" end)
        if(end EQUAL -1)
            string(LENGTH "${text}" end)
        endif()
        string(SUBSTRING "${text}" 0 ${end} line)
        math(EXPR count "${count} + 1")
        string(REGEX REPLACE "\r$" "" ${prefix}_${count} "${line}")
        set(${prefix}_${count} "${${prefix}_${count}}" PARENT_SCOPE)
        math(EXPR end "${end} + 1")
        string(SUBSTRING "${text}" ${end} -1 text)
    endwhile()
    set(${prefix}_count ${count} PARENT_SCOPE)
endfunction()
read_lines("${work}/stdout" out)
read_lines("${work}/stderr" note)
read_lines("${work}/both" both)

if(NOT status STREQUAL "0")
    fail("exit status ${status}, expected 0")
endif()
math(EXPR notes_expected "${out_count} + 1")
math(EXPR both_expected "${out_count} + ${notes_expected}")
if(NOT note_count EQUAL notes_expected)
    # With the annotations out of step with the lines, nothing below can be read.
    message(FATAL_ERROR "${program}:${failures}\n  ${out_count} lines and ${note_count} annotations, expected one under each line and one at exit")
elseif(NOT both_count EQUAL both_expected)
    fail("with both streams in one file, ${both_count} lines, expected ${both_expected}")
endif()

# Each annotation as its four numbers: blocks and bytes allocated, blocks
# and bytes freed, in note_N_0 to note_N_3; "untouched" stands for four
# zeros, which are never written out. Then its blocks: +N, -N, -N@L, and
# "and K more" after the first ones, each freed paired with one allocated
# (annotations.cmake), unless the list of the line it came from was cut
# short (cut_L).
set(number_pattern " +([0-9]+) blocks? +([0-9]+) bytes?")
set(block_pattern "[-+][0-9@]+")
set(total_0 0)
set(total_1 0)
set(total_2 0)
set(total_3 0)
foreach(n RANGE 1 ${note_count})
    set(label "heap")
    if(n EQUAL note_count)
        set(label "at exit")
    endif()
    set(numbers 0 0 0 0)
    set(live_${n} "")
    if(note_${n} MATCHES "^\\[${label}\\] +allocated${number_pattern}   freed${number_pattern}   (${block_pattern}( ${block_pattern})*)( and ([0-9]+) more)?$")
        set(numbers ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
        string(REPLACE " " ";" blocks "${CMAKE_MATCH_5}")
        set(more "${CMAKE_MATCH_8}")
        if(numbers STREQUAL "0;0;0;0")
            fail("annotation ${n} gives four zeros, not 'untouched': '${note_${n}}'")
        endif()
        # The blocks' sums, in the totals' order.
        set(sum_0 0)
        set(sum_1 0)
        set(sum_2 0)
        set(sum_3 0)
        foreach(block IN LISTS blocks)
            read_block(${n} ${block})
            if(NOT block_fault STREQUAL "")
                fail("annotation ${n}: ${block_fault}: '${note_${n}}'")
            elseif(block_freed)
                math(EXPR sum_2 "${sum_2} + 1")
                math(EXPR sum_3 "${sum_3} + ${block_size}")
            else()
                math(EXPR sum_0 "${sum_0} + 1")
                math(EXPR sum_1 "${sum_1} + ${block_size}")
            endif()
        endforeach()
        set(sums ${sum_0} ${sum_1} ${sum_2} ${sum_3})
        list(LENGTH blocks count)
        list(GET numbers 0 blocks_allocated)
        list(GET numbers 2 blocks_freed)
        math(EXPR want "${blocks_allocated} + ${blocks_freed}")
        if(more STREQUAL "" AND NOT sums STREQUAL numbers)
            string(REPLACE ";" " " sums "${sums}")
            fail("annotation ${n}: its blocks sum to ${sums} (blocks and bytes allocated, blocks and bytes freed), not its totals: '${note_${n}}'")
        elseif(NOT more STREQUAL "")
            set(cut_${n} TRUE)
            math(EXPR count "${count} + ${more}")
            if(NOT count EQUAL want)
                fail("annotation ${n}: ${count} blocks listed and said to be more, not the ${want} of its totals: '${note_${n}}'")
            endif()
        endif()
    elseif(NOT note_${n} MATCHES "^\\[${label}\\] +untouched$")
        fail("annotation ${n} is not '[${label}] untouched' or '[${label}] allocated N blocks N bytes   freed N blocks N bytes   BLOCKS': '${note_${n}}'")
    endif()
    foreach(i RANGE 3)
        list(GET numbers ${i} value)
        set(note_${n}_${i} ${value})
        math(EXPR total_${i} "${total_${i}} + ${value}")
    endforeach()
    # Line N and its annotation are lines 2N - 1 and 2N of both streams' file.
    math(EXPR at "2 * ${n}")
    math(EXPR line_at "${at} - 1")
    if(n LESS note_count AND NOT (both_${line_at} STREQUAL out_${n} AND both_${at} STREQUAL note_${n}))
        fail("with both streams in one file, line ${n} and its annotation are not lines ${line_at} and ${at}: '${both_${line_at}}', '${both_${at}}'")
    elseif(n EQUAL note_count AND NOT both_${line_at} STREQUAL note_${n})
        fail("with both streams in one file, the annotation at exit is not line ${line_at}, the last")
    endif()
endforeach()
if(NOT (total_0 EQUAL total_2 AND total_1 EQUAL total_3))
    fail("${total_0} blocks (${total_1} bytes) allocated in all, but ${total_2} (${total_3} bytes) freed: \
the standard's containers give back at destruction all the storage they took \
([container.requirements.general])")
endif()

# The table's rows for this program, each checked against the annotation
# under the line it names by its text: the line with its spaces at both
# ends taken off.
set(row_count 1)
while(DEFINED ROW_${row_count})
    math(EXPR row_count "${row_count} + 1")
endwhile()
math(EXPR row_count "${row_count} - 1")
foreach(index RANGE 1 ${row_count})
    string(REPLACE "|" ";" fields "${ROW_${index}}")
    list(POP_FRONT fields where key step)
    list(POP_BACK fields kind)
    set(rules ${fields})
    # Configuring let the kind be "libraries" or "standard [clause]" alone.
    if(kind STREQUAL "libraries")
        set(kind_said "libraries row (what the libraries we build with do, and a library is free not to)")
    else()
        string(REGEX REPLACE "^standard " "" clause "${kind}")
        set(kind_said "standard row (what follows from what the standard requires, ${clause})")
    endif()
    string(APPEND kind_said " of ${where}")
    set(n 0)
    foreach(line RANGE 1 ${out_count})
        string(STRIP "${out_${line}}" text)
        if(text STREQUAL key)
            if(NOT n EQUAL 0)
                fail("${kind_said}, ${step}: lines ${n} and ${line} both read '${key}'")
            endif()
            set(n ${line})
        endif()
    endforeach()
    if(n EQUAL 0)
        fail("${kind_said}, ${step}: no line of the output reads '${key}'")
        continue()
    endif()
    foreach(which allocated freed)
        list(POP_FRONT rules rule)
        set(blocks ${note_${n}_0})
        if(which STREQUAL "freed")
            set(blocks ${note_${n}_2})
        endif()
        if(rule STREQUAL "-")
            continue()
        elseif(rule MATCHES "^[0-9]+$")
            set(want ${rule})
            set(rule "")
        elseif(rule STREQUAL "some")
            set(want ${blocks})
            if(blocks EQUAL 0)
                set(want "one or more")
            endif()
        else()
            math(EXPR want "${note_${n}_0} - 1")
        endif()
        if(NOT blocks STREQUAL want)
            if(NOT rule STREQUAL "")
                set(rule " (${rule})")
            endif()
            fail("${kind_said}, ${step}, line ${n} '${key}': ${blocks} blocks ${which}, expected ${want}${rule}: '${note_${n}}'")
        endif()
    endforeach()
endforeach()

if(NOT failures STREQUAL "")
    message(FATAL_ERROR "${program}:${failures}")
endif()
# "N THING", or "N THINGs" unless N is 1.
function(counted n thing result)
    if(NOT n EQUAL 1)
        string(APPEND thing "s")
    endif()
    set(${result} "${n} ${thing}" PARENT_SCOPE)
endfunction()
counted(${out_count} line lines)
counted(${row_count} row rows)
counted(${total_0} block blocks)
message("ok: ${program}: ${lines}, each annotated, ${rows} as expected, ${blocks} allocated, all freed")
