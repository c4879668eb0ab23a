# README's copies of the programs' text: each output and its byte count are
# those of tests/expected, always, and its list of the programs is DEMOS;
# its annotated copies, read by heap_check, are the programs' text with
# annotations between its lines, and each count of its tables of steps and
# each run of blocks its prose quotes is theirs, wherever heap_check is
# built; each annotated output is what the explained program prints with
# both streams in one file, byte for byte, where the numbers are those
# README shows, GNU's library on a 64-bit CPU.
string(REPLACE ";" "," readme_programs "${DEMOS}")
add_test(NAME readme.outputs COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md
    -DEXPECTED_DIR=${expected_source_dir} -DPROGRAMS=${readme_programs}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/readme.cmake)
# The links of README, the annotator's page and CONTRIBUTING: to files that
# are there, and each clause tag to the clause it names.
add_test(NAME readme.links COMMAND ${CMAKE_COMMAND}
    -DFILES=${PROJECT_SOURCE_DIR}/README.md,${PROJECT_SOURCE_DIR}/explain/README.md,${PROJECT_SOURCE_DIR}/CONTRIBUTING.md
    -P ${CMAKE_CURRENT_SOURCE_DIR}/links.cmake)
if(NOT DEMOS_EXPLAIN)
    add_left_out_test(readme.annotations "this build makes no heap_check (DEMOS_EXPLAIN)")
elseif(NOT run_left_out STREQUAL "")
    add_left_out_test(readme.annotations "${run_left_out}")
else()
    add_program_test(readme.annotations ${emulator} $<TARGET_FILE:heap_check> readme
        ${PROJECT_SOURCE_DIR}/README.md ${expected_source_dir} ${DEMOS})
endif()
if(NOT DEMOS_EXPLAIN)
    add_left_out_test(readme.explained "this build makes no explained programs (DEMOS_EXPLAIN)")
elseif(NOT run_left_out STREQUAL "")
    add_left_out_test(readme.explained "${run_left_out}")
elseif(NOT library STREQUAL "gnu" OR NOT CMAKE_SIZEOF_VOID_P EQUAL 8 OR WIN32)
    add_left_out_test(readme.explained "README's annotated outputs are those of GNU's library \
on a 64-bit CPU under Linux")
else()
    set(commands)
    foreach(demo IN LISTS DEMOS)
        list(APPEND commands "${demo}=${emulator_piped}$<TARGET_FILE:${demo}_explained>")
    endforeach()
    add_program_test(readme.explained ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md
        -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/work/readme.explained
        -P ${CMAKE_CURRENT_SOURCE_DIR}/readme.cmake -- ${commands})
endif()
