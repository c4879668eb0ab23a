# The lint: the sources' formatting, and cppcheck (clang-tidy runs as
# they are built).
if(DEMOS_LINT)
    find_program(CLANG_FORMAT NAMES clang-format-14 clang-format REQUIRED)
    file(GLOB project_sources CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/*/*.cpp ${PROJECT_SOURCE_DIR}/tests/*/*.cpp
        ${PROJECT_SOURCE_DIR}/tests/*/*.c)
    # The playground's program is the learner's, whatever it holds.
    list(FILTER project_sources EXCLUDE REGEX "/playground/[^/]*$")
    add_test(NAME clang_format COMMAND ${CLANG_FORMAT} --dry-run --Werror ${project_sources})

    find_program(CPPCHECK cppcheck REQUIRED)
    add_test(NAME cppcheck
        COMMAND ${CPPCHECK} --error-exitcode=1 --quiet --inline-suppr --std=c++17
            --enable=warning,style,performance,portability ${project_sources})
endif()
