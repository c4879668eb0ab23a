# README's copies of the programs' text: each output and its byte count are
# those of tests/expected, always, and its list of the programs is DEMOS;
# its annotated copies, read by heap_check, are the programs' text with
# annotations between its lines, and each count of its tables of steps and
# each run of blocks its prose quotes is theirs, wherever heap_check is
# built; each annotated output is what the explained program prints with
# both streams in one file, byte for byte, and each excerpt of a listing
# lines of the listing the explain workflow writes, where the numbers are
# those README shows, GNU's library on a 64-bit CPU.
string(REPLACE ";" "," readme_programs "${DEMOS}")
add_test(NAME readme.outputs COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md
    -DEXPECTED_DIR=${expected_source_dir} -DPROGRAMS=${readme_programs}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/readme.cmake)
# A copy that leaves lines out, "..." in their place, is parts of what the
# program prints, in order, the first at its start: the fixture's README
# against the fixture's run, as it is, and with a copy of its last lines
# alone that a "..." follows, which do not start it.
set(excerpt_dir ${CMAKE_CURRENT_BINARY_DIR}/work/readme.excerpt)
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/check/fixture/readme.txt excerpt_readme)
string(REGEX REPLACE "```\nfirst\n[^`]*```" "```\nfourth\n[heap 4]  untouched\n...\n```" excerpt_cut
    "${excerpt_readme}")
file(WRITE ${excerpt_dir}/cut.md "${excerpt_cut}")
foreach(copy readme cut)
    set(readme ${CMAKE_CURRENT_SOURCE_DIR}/check/fixture/readme.txt)
    if(copy STREQUAL "cut")
        set(readme ${excerpt_dir}/cut.md)
    endif()
    add_test(NAME readme.excerpt.${copy} COMMAND ${CMAKE_COMMAND} -DREADME=${readme}
        -DWORK_DIR=${excerpt_dir}/${copy} -P ${CMAKE_CURRENT_SOURCE_DIR}/readme.cmake --
        "fixture=${CMAKE_COMMAND}|-E|cat|${CMAKE_CURRENT_SOURCE_DIR}/check/fixture/both.txt")
endforeach()
set_tests_properties(readme.excerpt.cut PROPERTIES PASS_REGULAR_EXPRESSION
    "the part from 'fourth' in README is not in what the program prints")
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
elseif(NOT library STREQUAL "gnu" OR NOT CMAKE_SIZEOF_VOID_P EQUAL 8 OR WIN32 OR
       NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Clang names some of the library's operations otherwise.
    add_left_out_test(readme.explained "README's annotated outputs are those of GCC and GNU's \
library on a 64-bit CPU under Linux")
    add_left_out_test(readme.listings "README's listings are those of GCC and GNU's library on a \
64-bit CPU under Linux")
else()
    # Each program's listing, written as the explain workflow writes it,
    # and then README's excerpts checked against them.
    set(listings ${CMAKE_CURRENT_BINARY_DIR}/work/readme.listings)
    foreach(demo IN LISTS DEMOS)
        show_with_picture(show ${demo}_explained ${demo} ${listings})
        list(REMOVE_AT show 0)
        add_program_test(readme.listings.${demo} ${show})
        set_tests_properties(readme.listings.${demo} PROPERTIES FIXTURES_SETUP readme_listings)
    endforeach()
    add_program_test(readme.listings ${emulator} $<TARGET_FILE:heap_check> readme
        ${PROJECT_SOURCE_DIR}/README.md --listings ${listings})
    set_tests_properties(readme.listings PROPERTIES FIXTURES_REQUIRED readme_listings)
    set(commands)
    foreach(demo IN LISTS DEMOS)
        list(APPEND commands "${demo}=${emulator_piped}$<TARGET_FILE:${demo}_explained>")
    endforeach()
    add_program_test(readme.explained ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md
        -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/work/readme.explained
        -P ${CMAKE_CURRENT_SOURCE_DIR}/readme.cmake -- ${commands})
endif()
