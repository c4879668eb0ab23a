# Each exercise's answers, as this build records them, are those kept for
# its library, where they are this build's (exercises/CMakeLists.txt says
# where they are not).
if(NOT DEMOS_EXPLAIN)
    set(answers_left_out "this build makes no explained programs (DEMOS_EXPLAIN)")
elseif(NOT run_left_out STREQUAL "")
    set(answers_left_out "${run_left_out}")
endif()
foreach(exercise IN LISTS EXERCISES)
    set(name exercise.${exercise}.answers)
    if(NOT answers_left_out STREQUAL "")
        add_left_out_test(${name} "${answers_left_out}")
        continue()
    endif()
    add_program_test(${name} ${CMAKE_COMMAND} -DNAME=${exercise}
        -DKEPT=${PROJECT_SOURCE_DIR}/exercises/answers/${exercise}.${exercise_library}.txt
        -DROOT=${PROJECT_SOURCE_DIR} "-DLIST=${emulator_piped}$<TARGET_FILE:heap_listing>"
        -DANSWERS_SCRIPT=${PROJECT_SOURCE_DIR}/exercises/answers.cmake
        -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/work/${name}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/exercise_answers.cmake -- ${emulator}
        $<TARGET_FILE:exercise_${exercise}>)
endforeach()
