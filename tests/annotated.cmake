# Usage: cmake -DCASE=NAME -DWHERE=ROW -DPLAIN=RULE -DOUTPUT=TEXT -DANNOTATIONS=TEXT
#        -DWORK_DIR=DIR -P annotated.cmake -- [EMULATOR...] PLAIN EXPLAINED
#
# Runs the program PLAIN, the row's probe built without the annotator, and
# EXPLAINED, built from the same source with it, each with the argument
# NAME and empty standard input, and checks them against the fields of the
# row of tests/annotated.cases for the case NAME (ROW, its file and line):
# - the explained build's standard output is TEXT (or with "the plain
#   build's" there, the plain build's), and the plain build's is as RULE
#   says: "the same"; "a beginning", a beginning of it (a run that ends
#   where the plain build's buffer is lost); "the same lines", in any order
#   (the plain build's buffers empty in their own order); or else the plain
#   build's text itself;
# - both end with the same exit status;
# - the explained build's standard error is the row's annotations
#   ("nothing" for none), followed by all that the plain build wrote there.
# In the row, \n is a newline, and "*" stands for any text within a line:
# an annotation written as its label and "*" for any one annotation with
# that label (what the library takes to start and end a thread), and one
# ending "   * and K more" for any first blocks of a list cut short, whose
# order the threads choose. CMake reads
# a CR LF, which a Windows program writes, as a newline: the line ends are
# the output tests' to check, not these.
cmake_minimum_required(VERSION 3.18)
include(${CMAKE_CURRENT_LIST_DIR}/command_after_dashes.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/statement_lines.cmake)
set(emulator ${command})
list(POP_BACK emulator explained)
list(POP_BACK emulator plain)
stop_reason(stop USAGE "cmake -DCASE=NAME -DWHERE=ROW -DPLAIN=RULE -DOUTPUT=TEXT -DANNOTATIONS=TEXT -DWORK_DIR=DIR -P annotated.cmake -- [EMULATOR...] PLAIN EXPLAINED"
    NEEDS CASE WHERE PLAIN WORK_DIR plain PROGRAMS "${plain}" "${explained}")
if(stop)
    message(FATAL_ERROR "${stop}")
endif()

set(plain_rule "${PLAIN}")
set(texts "${OUTPUT}" "${ANNOTATIONS}")
list(TRANSFORM texts REPLACE "\\\\n" "\n")
list(GET texts 0 want_output)
if(want_output STREQUAL "the plain build's")
    set(want_output_is_plain TRUE)
endif()
list(GET texts 1 want_notes)
if(want_notes STREQUAL "nothing")
    set(want_notes "")
endif()

make_work_dir("${WORK_DIR}" work)
foreach(build plain explained)
    run_program(${build}_status COMMAND ${emulator} ${${build}} ${CASE} INPUT_FILE "${work}/stdin"
        OUTPUT_FILE "${work}/${build}.stdout" ERROR_FILE "${work}/${build}.stderr")
    file(READ "${work}/${build}.stdout" ${build}_output)
    file(READ "${work}/${build}.stderr" ${build}_errors)
endforeach()

if(want_output_is_plain)
    set(want_output "${plain_output}")
endif()
set(want_plain "${want_output}")
if(NOT plain_rule MATCHES "^(the same|a beginning|the same lines)$")
    string(REPLACE "\\n" "\n" want_plain "${plain_rule}")
endif()
set(failures "")
if(NOT explained_output STREQUAL want_output)
    string(APPEND failures "\n  the explained build's standard output is '${explained_output}', expected '${want_output}'")
endif()
string(LENGTH "${plain_output}" length)
string(SUBSTRING "${want_output}" 0 ${length} beginning)
foreach(text plain_output want_output)
    string(REPLACE "\n" ";" ${text}_lines "${${text}}")
    list(SORT ${text}_lines)
endforeach()
if(NOT plain_output STREQUAL want_plain AND
    NOT (plain_rule STREQUAL "a beginning" AND plain_output STREQUAL beginning) AND
    NOT (plain_rule STREQUAL "the same lines" AND plain_output_lines STREQUAL want_output_lines))
    string(APPEND failures "\n  the plain build's standard output is '${plain_output}', expected '${want_plain}' (${plain_rule})")
endif()
if(NOT explained_status STREQUAL plain_status)
    string(APPEND failures "\n  exit status ${explained_status}, where the plain build's is ${plain_status}")
endif()
# The lines that name each block's origin, under an annotation, are the
# origins' tests' to check, not these.
without_statement_lines(explained_errors "${explained_errors}")
# The expected standard error as a regular expression, each wildcard
# annotation one line of anything.
string(REGEX REPLACE "([][^$.*+?()|\\\\])" "\\\\\\1" pattern "${want_notes}${plain_errors}")
string(REPLACE "\\*" "[^\n]*" pattern "${pattern}")
if(NOT explained_errors MATCHES "^${pattern}$")
    string(APPEND failures "\n  the explained build's standard error is:\n${explained_errors}  expected the annotations:\n${want_notes}  and then what the plain build wrote there:\n${plain_errors}")
endif()
if(NOT failures STREQUAL "")
    message(FATAL_ERROR "${CASE} (${WHERE}):${failures}")
endif()
message("ok: ${CASE}: standard output as expected with the annotator and without, the same exit status (${plain_status}), and the annotations expected")
