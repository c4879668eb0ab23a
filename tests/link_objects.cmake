# Usage: cmake -DWORK_DIR=DIR -DOBJECTS=FILE|... [-DLIBRARIES=FILE|...]
#        [-DLINK_OPTIONS=OPTION|...] [-DLAUNCHER=SCRIPT] [-DCONFIG=NAME]
#        -P link_objects.cmake -- CMAKE-OPTION...
#
# Links OBJECTS, which the build made, with LIBRARIES and LINK_OPTIONS into
# one program, through the linker launcher SCRIPT (run as
# `cmake -P SCRIPT -- LINK-COMMAND...`), and prints what the link said.
# It links in a build folder of this run's own under DIR, configured with
# the CMAKE-OPTIONs (the generator, the compiler, its flags and toolchain
# file), so that a link that fails on purpose touches nothing of the build
# folder, and two test runs at once never share one. Each list is joined
# by "|", as CTest would split it at ";". It fails where configuring fails,
# and where the link fails, after printing it.
include(${CMAKE_CURRENT_LIST_DIR}/command_after_dashes.cmake)
set(usage "cmake -DWORK_DIR=DIR -DOBJECTS=FILE|... [-DLIBRARIES=FILE|...] "
    "[-DLINK_OPTIONS=OPTION|...] [-DLAUNCHER=SCRIPT] [-DCONFIG=NAME] -P link_objects.cmake -- "
    "CMAKE-OPTION...")
string(CONCAT usage ${usage})
foreach(list OBJECTS LIBRARIES LINK_OPTIONS)
    string(REPLACE "|" ";" ${list} "${${list}}")
endforeach()
stop_reason(stop USAGE "${usage}" NEEDS WORK_DIR OBJECTS PROGRAMS ${OBJECTS})
if(stop)
    message(FATAL_ERROR "${stop}")
endif()

make_work_dir("${WORK_DIR}" work)
set(launcher "")
if(LAUNCHER)
    set(launcher "${CMAKE_COMMAND};-P;${LAUNCHER};--")
endif()
# Passed to the project as its own variables, which it reads as lists.
file(WRITE "${work}/source/CMakeLists.txt" "cmake_minimum_required(VERSION 3.18)
project(linked LANGUAGES CXX)
find_package(Threads REQUIRED)
add_executable(linked \${OBJECTS})
set_target_properties(linked PROPERTIES LINKER_LANGUAGE CXX CXX_LINKER_LAUNCHER \"\${LAUNCHER}\")
target_link_libraries(linked PRIVATE \${LIBRARIES} Threads::Threads)
target_link_options(linked PRIVATE \${LINK_OPTIONS})
")
execute_process(COMMAND ${CMAKE_COMMAND} -S "${work}/source" -B "${work}/build" ${command}
    "-DOBJECTS=${OBJECTS}" "-DLIBRARIES=${LIBRARIES}" "-DLINK_OPTIONS=${LINK_OPTIONS}"
    "-DLAUNCHER=${launcher}"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR " configuring the link in ${work}/build failed (${status}):\n${output}")
endif()
set(config)
if(CONFIG)
    set(config --config ${CONFIG})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${work}/build" ${config}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")
if(NOT status EQUAL 0)
    message(FATAL_ERROR " the link failed (${status})")
endif()
