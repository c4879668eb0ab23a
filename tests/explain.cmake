# Usage: cmake -DCASES=FILE -DPROGRAM=NAME -DWORK_DIR=DIR -P explain.cmake -- COMMAND [ARG...]
#
# Runs COMMAND, the explained build of the program NAME, in a folder of this
# run's own under DIR, and reads the annotation it writes on standard error
# under each line of its standard output. Passes when
# - there is one annotation for each line, in that line's place when both
#   streams go to one file, and one more, at exit, after the last line;
# - each row of the table FILE for NAME holds for the line whose text it
#   gives, found in the output whatever its place;
# - all that was allocated was freed: blocks and bytes, summed over all the
#   annotations, the one at exit included.
# A failure of a row says which kind of row it is: what the standard
# requires, or what the libraries we build with do.
include(${CMAKE_CURRENT_LIST_DIR}/command_after_dashes.cmake)
stop_reason(stop USAGE "cmake -DCASES=FILE -DPROGRAM=NAME -DWORK_DIR=DIR -P explain.cmake -- COMMAND [ARG...]"
    NEEDS CASES PROGRAM WORK_DIR)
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
    message(FATAL_ERROR "${PROGRAM}:${failures}\n  ${out_count} lines and ${note_count} annotations, expected one under each line and one at exit")
elseif(NOT both_count EQUAL both_expected)
    fail("with both streams in one file, ${both_count} lines, expected ${both_expected}")
endif()

# Each annotation as its four numbers: blocks and bytes allocated, blocks
# and bytes freed, in note_N_0 to note_N_3; "untouched" stands for four
# zeros, which are never written out.
set(number_pattern " +([0-9]+) blocks? +([0-9]+) bytes? *")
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
    if(note_${n} MATCHES "^\\[${label}\\] +allocated${number_pattern} +freed${number_pattern}$")
        set(numbers ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
        if(numbers STREQUAL "0;0;0;0")
            fail("annotation ${n} gives four zeros, not 'untouched': '${note_${n}}'")
        endif()
    elseif(NOT note_${n} MATCHES "^\\[${label}\\] +untouched$")
        fail("annotation ${n} is not '[${label}] untouched' or '[${label}] allocated N blocks N bytes freed N blocks N bytes': '${note_${n}}'")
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
file(STRINGS "${CASES}" rows REGEX "^${PROGRAM} ")
if(NOT rows)
    fail("${CASES} has no row for ${PROGRAM}")
endif()
set(cell " *\\| *([^|]*[^ |])")
foreach(row IN LISTS rows)
    if(NOT row MATCHES "^[a-z_]+${cell}${cell}${cell}${cell}${cell} *$")
        message(FATAL_ERROR "${CASES}: '${row}' is not 'program | line | step | allocated | freed | kind'")
    endif()
    set(key "${CMAKE_MATCH_1}")
    set(step "${CMAKE_MATCH_2}")
    set(rules "${CMAKE_MATCH_3}" "${CMAKE_MATCH_4}")
    set(kind "${CMAKE_MATCH_5}")
    if(kind MATCHES "^standard (\\[[a-z.]+\\])$")
        set(kind_said "standard row (what follows from what the standard requires, ${CMAKE_MATCH_1})")
    elseif(kind STREQUAL "libraries")
        set(kind_said "libraries row (what the libraries we build with do, and a library is free not to)")
    else()
        message(FATAL_ERROR "${CASES}: '${row}': its kind is not 'standard [clause]' or 'libraries'")
    endif()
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
        elseif(rule STREQUAL "allocated - 1")
            math(EXPR want "${note_${n}_0} - 1")
        else()
            message(FATAL_ERROR "${CASES}: '${rule}' is not a number, 'some', 'allocated - 1' or '-'")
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
list(LENGTH rows row_count)
message("ok: ${program}: ${out_count} lines, each annotated, ${row_count} rows as expected, all ${total_0} blocks allocated freed")
