# Each exercise's answers, as this build records them, are those kept for
# its library: where the library is GNU's or LLVM's, on a 64-bit CPU (a
# node, a map and a string hold pointers), and the build names origins.
set(answers_left_out "${run_left_out}")
if(NOT DEMOS_EXPLAIN)
    set(answers_left_out "this build makes no explained programs (DEMOS_EXPLAIN)")
elseif(NOT EXPLAIN_ORIGINS)
    set(answers_left_out "this build names no origins: no libbacktrace was found")
elseif(NOT CMAKE_SIZEOF_VOID_P EQUAL 8 OR NOT (DEMOS_GNU_LIBRARY OR DEMOS_LLVM_LIBRARY))
    set(answers_left_out "the exercises' answers are those of GNU's library and LLVM's on a \
64-bit CPU")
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
