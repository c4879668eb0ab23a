# Usage: cmake -DNAME=NAME -DKEPT=FILE -DROOT=DIR -DLIST=COMMAND -DANSWERS_SCRIPT=SCRIPT
#        -DWORK_DIR=DIR -P exercise_answers.cmake -- [EMULATOR...] EXERCISE
#
# Writes the answers of the exercise NAME as this build records them, with
# SCRIPT (exercises/answers.cmake), and checks that they are FILE's, the
# answers kept for this build's library, to the byte.
include(${CMAKE_CURRENT_LIST_DIR}/command_after_dashes.cmake)
stop_reason(stop USAGE "cmake -DNAME=NAME -DKEPT=FILE -DROOT=DIR -DLIST=COMMAND -DANSWERS_SCRIPT=SCRIPT -DWORK_DIR=DIR -P exercise_answers.cmake -- [EMULATOR...] EXERCISE"
    NEEDS NAME KEPT ROOT LIST ANSWERS_SCRIPT WORK_DIR PROGRAMS "${program_path}")
if(stop)
    message(FATAL_ERROR "${stop}")
endif()
make_work_dir("${WORK_DIR}" work)
set(answers "${work}/${NAME}.txt")
execute_process(COMMAND ${CMAKE_COMMAND} -DNAME=${NAME} -DANSWERS=${answers} -DROOT=${ROOT}
    "-DLIST=${LIST}" -P ${ANSWERS_SCRIPT} -- ${command} RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${NAME}: the answers could not be written (${status})")
endif()
file(READ "${answers}" got)
if(NOT EXISTS "${KEPT}")
    message(FATAL_ERROR "${NAME}: no answers are kept in ${KEPT}: write them with the update_answers target")
endif()
file(READ "${KEPT}" kept)
if(NOT got STREQUAL kept)
    message(FATAL_ERROR "${NAME}: the answers this build records are not those of ${KEPT}; "
        "diff it with ${answers}, and where the exercise was changed on purpose, write them anew "
        "with the update_answers target")
endif()
message("ok: ${NAME}:\n${got}")
