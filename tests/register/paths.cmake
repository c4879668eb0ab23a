# Configuring where make or CMake cannot take the path stops at once, and
# says so in one line (paths.cmake). A Windows path cannot have a ":", and
# CMake 4.3 takes a "#".
foreach(case colon-with-make hash-with-make hash-in-build-folder)
    if(case STREQUAL "colon-with-make" AND CMAKE_HOST_WIN32)
        add_left_out_test(paths.${case} "a Windows path cannot have a \":\"")
    elseif(case MATCHES "^hash" AND NOT CMAKE_VERSION VERSION_LESS 4.3)
        add_left_out_test(paths.${case} "CMake ${CMAKE_VERSION} takes a \"#\" in a path")
    else()
        add_test(NAME paths.${case} COMMAND ${CMAKE_COMMAND} -DCASE=${case}
            -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/work/paths.${case}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/paths.cmake)
    endif()
endforeach()
