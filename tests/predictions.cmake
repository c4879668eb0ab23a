# Usage: cmake -DSOURCE=FILE -DROOT=DIR -DSHOW=SCRIPT -DDRAW=COMMAND -DLIST=COMMAND
#        -DEXPECTED=FILE -DWORK_DIR=DIR -P predictions.cmake -- [EMULATOR...] PROBE
#
# Shows PROBE, the explained build of SOURCE, as the playground shows a
# program (SCRIPT, explain/show.cmake, with DRAW and LIST), and checks what
# it says of the predictions of SOURCE's lines, after the program's text:
# from the first line that names SOURCE to the end, EXPECTED's text.
include(${CMAKE_CURRENT_LIST_DIR}/command_after_dashes.cmake)
stop_reason(stop USAGE "cmake -DSOURCE=FILE -DROOT=DIR -DSHOW=SCRIPT -DDRAW=COMMAND -DLIST=COMMAND -DEXPECTED=FILE -DWORK_DIR=DIR -P predictions.cmake -- [EMULATOR...] PROBE"
    NEEDS SOURCE ROOT SHOW DRAW LIST EXPECTED WORK_DIR PROGRAMS "${program_path}")
if(stop)
    message(FATAL_ERROR "${stop}")
endif()
make_work_dir("${WORK_DIR}" work)
get_filename_component(folder "${SOURCE}" DIRECTORY)
execute_process(COMMAND ${CMAKE_COMMAND} -DNAME=predictions -DPICTURE=${work}/predictions.svg
    -DSHOWN_AS=picture "-DDRAW=${DRAW}" -DLISTED_AS=listing "-DLIST=${LIST}" -DROOT=${ROOT}
    -DSOURCES=${SOURCE} -DSOURCE_DIR=${folder} -P ${SHOW} -- ${command}
    OUTPUT_VARIABLE shown ERROR_VARIABLE shown RESULT_VARIABLE status)
file(WRITE "${work}/shown" "${shown}")
file(RELATIVE_PATH path "${ROOT}" "${SOURCE}")
string(FIND "${shown}" "\n${path}:" at)
set(said "")
if(at GREATER -1)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${shown}" ${at} -1 said)
endif()
file(WRITE "${work}/said.txt" "${said}")
file(READ "${EXPECTED}" expected)
if(NOT status STREQUAL "0" OR NOT said STREQUAL expected)
    message(FATAL_ERROR "the program was shown with status ${status}, and this said of its "
        "predictions:\n${said}\nexpected ${EXPECTED}'s text; diff it with ${work}/said.txt")
endif()
message("ok: ${said}")
