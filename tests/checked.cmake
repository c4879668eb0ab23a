# Usage: cmake -DCASE=NAME -DEXPECTED=TEXT -DSOURCE=FILE -DROOT=DIR -DSHOW=SCRIPT
#        -DDRAW=COMMAND -DLIST=COMMAND -DWORK_DIR=DIR [-DCHECKED=WHAT]
#        [-DGOLDEN=FILE [-DBLOCKS_ONLY=ON]] -P checked.cmake -- [EMULATOR...] PROBE
#
# Shows PROBE, the explained build of SOURCE, run as its case NAME, as the
# playground shows a program (SCRIPT, explain/show.cmake, with DRAW and
# LIST, and WHAT, the name of the build's checks, where it has them), and
# checks what it showed against TEXT, a column of tests/checked.cases:
#   - "nothing": the program ends with status 0 and no "[error]" line,
#     and a checked build says that its checks found no mistake, and not
#     that there is none;
#   - else the "[error]" line, the last of the program's text, as one of
#     the forms that " / " separates, where @MARK@ stands for the file
#     and line of SOURCE marked "// line: MARK", under the line the
#     program was writing and its annotation; the program ends with a
#     status other than 0, its checks' report is in the file named, and
#     none of the report is in the program's text.
# Either way what it wrote to std::cerr first, "case NAME", is among its
# lines, its heap is drawn and its source listed, and where GOLDEN is
# given, the text is that file's, to the byte, or with BLOCKS_ONLY, but
# for the lines that name the statements and their operations.
include(${CMAKE_CURRENT_LIST_DIR}/command_after_dashes.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/statement_lines.cmake)
stop_reason(stop USAGE "cmake -DCASE=NAME -DEXPECTED=TEXT -DSOURCE=FILE -DROOT=DIR -DSHOW=SCRIPT -DDRAW=COMMAND -DLIST=COMMAND -DWORK_DIR=DIR [-DCHECKED=WHAT] [-DGOLDEN=FILE] -P checked.cmake -- [EMULATOR...] PROBE"
    NEEDS CASE EXPECTED SOURCE ROOT SHOW DRAW LIST WORK_DIR PROGRAMS "${program_path}")
if(stop)
    message(FATAL_ERROR "${stop}")
endif()
make_work_dir("${WORK_DIR}" work)
execute_process(COMMAND ${CMAKE_COMMAND} -DNAME=${CASE} -DPICTURE=${work}/${CASE}.svg
    -DSHOWN_AS=picture "-DDRAW=${DRAW}" -DLISTED_AS=listing "-DLIST=${LIST}" -DROOT=${ROOT}
    "-DCHECKED=${CHECKED}" -P ${SHOW} -- ${command} ${CASE}
    OUTPUT_VARIABLE shown ERROR_VARIABLE shown RESULT_VARIABLE status)
file(WRITE "${work}/shown" "${shown}")
set(text_file "${work}/${CASE}.txt")
file(READ "${text_file}" text)
set(report "${work}/${CASE}.report.txt")
set(faults "")
foreach(drawn ${CASE}.svg ${CASE}.listing.txt)
    if(NOT EXISTS "${work}/${drawn}")
        list(APPEND faults "${drawn} was not written")
    endif()
endforeach()
string(FIND "${text}" "case ${CASE}\n" at)
if(at EQUAL -1)
    list(APPEND faults "what the program wrote to std::cerr is not among its lines")
endif()
if(EXPECTED STREQUAL "nothing")
    if(NOT status STREQUAL "0")
        list(APPEND faults "the program was shown failing (${status})")
    endif()
    if(text MATCHES "(^|\n)\\[error\\]")
        list(APPEND faults "its text has an [error] line")
    endif()
    string(FIND "${shown}" "\nNo mistake was found by ${CHECKED} and the sanitizers. They find many, not all: README's table says which.\n" said)
    if(CHECKED AND said EQUAL -1)
        list(APPEND faults "nothing said that the checks find some mistakes, not all")
    endif()
else()
    file(STRINGS "${SOURCE}" lines)
    file(RELATIVE_PATH path "${ROOT}" "${SOURCE}")
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        if(line MATCHES "// line: ([a-z-]+)$")
            string(REPLACE "@${CMAKE_MATCH_1}@" "${path}:${number}" EXPECTED "${EXPECTED}")
        endif()
    endforeach()
    string(REPLACE " / " ";" forms "${EXPECTED}")
    string(REGEX MATCH "[^\n]*\n$" last "${text}")
    string(STRIP "${last}" last)
    set(matched FALSE)
    foreach(form IN LISTS forms)
        if(last STREQUAL "[error] ${form}")
            set(matched TRUE)
        endif()
    endforeach()
    if(NOT matched)
        list(APPEND faults "its last line is '${last}', expected '[error] ${EXPECTED}'")
    endif()
    # Under the line the program was writing, ended, and its annotation.
    if(NOT text MATCHES "(^|\n)[^[ \n][^\n]*\n\\[heap [0-9]+\\][^\n]*\n(          [^\n]*\n)*\\[error\\] [^\n]*\n$")
        list(APPEND faults "the [error] line is not under the line the program was writing and its annotation")
    endif()
    if(status STREQUAL "0")
        list(APPEND faults "the program was shown ending as it should")
    endif()
    # A program stopped never reached its exit: its record has no exit step.
    file(STRINGS "${work}/${CASE}.record" exit_step REGEX "^X")
    if(exit_step)
        list(APPEND faults "the record of a program stopped has an exit step")
    endif()
    file(SIZE "${report}" report_size)
    if(NOT report_size GREATER 0)
        list(APPEND faults "the checks' report is not in ${report}")
    else()
        file(STRINGS "${report}" report_lines LIMIT_COUNT 3)
        foreach(report_line IN LISTS report_lines)
            string(FIND "${text}" "${report_line}" at)
            if(NOT report_line STREQUAL "" AND at GREATER -1)
                list(APPEND faults "the report's line '${report_line}' is in the program's text")
            endif()
        endforeach()
    endif()
    file(RELATIVE_PATH report_as "${ROOT}" "${report}")
    if(report_as MATCHES "^\\.\\./")
        set(report_as "${report}")
    endif()
    string(FIND "${shown}" "\nThe checks' full report, with what the program wrote to C's stderr: ${report_as}\n" at)
    if(at EQUAL -1)
        list(APPEND faults "the report's file was not named")
    endif()
endif()
if(GOLDEN)
    file(READ "${GOLDEN}" golden)
    set(compared "${text}")
    if(BLOCKS_ONLY)
        without_statement_lines(golden "${golden}")
        without_statement_lines(compared "${text}")
    endif()
    if(NOT compared STREQUAL golden)
        list(APPEND faults "its text is not ${GOLDEN}'s; it is in ${text_file}")
    endif()
endif()
if(faults)
    list(JOIN faults "\n  " faults)
    message(FATAL_ERROR "${CASE}:\n  ${faults}\nWhat was shown:\n${shown}")
endif()
message("ok: ${CASE}")
