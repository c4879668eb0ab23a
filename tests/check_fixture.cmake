# Usage: cmake -DRUN=annotations|traced|readme|names -DFIXTURE=DIR -DWORK_DIR=DIR
#        [-DFILE=NAME -DREPLACE=TEXT -DWITH=TEXT] -P check_fixture.cmake -- CHECK...
#
# Has CHECK, heap_check, run its command RUN on the
# run of the fixture in DIR (out.txt, errors.txt and both.txt, what it
# wrote; record.txt, its record; trace.txt, valgrind's log of its calls;
# readme.txt, a README of it, whose program is named "fixture"; names.txt,
# cases of short names; listing.txt, the listing of its source),
# with REPLACE changed to WITH in DIR/NAME.txt first, each \n in them a
# newline, each \t in WITH a tab. It prints what the check says: without a
# change the check must pass, with one it must fail.
include(${CMAKE_CURRENT_LIST_DIR}/command_after_dashes.cmake)
stop_reason(stop USAGE "cmake -DRUN=annotations|traced|readme|names -DFIXTURE=DIR -DWORK_DIR=DIR [-DFILE=NAME -DREPLACE=TEXT -DWITH=TEXT] -P check_fixture.cmake -- CHECK..."
    NEEDS RUN FIXTURE WORK_DIR)
if(stop)
    message(FATAL_ERROR "${stop}")
endif()
make_work_dir("${WORK_DIR}" work)
foreach(name out errors both record trace readme names listing)
    file(READ "${FIXTURE}/${name}.txt" text)
    if(name STREQUAL FILE)
        string(REPLACE "\\n" "\n" replace "${REPLACE}")
        string(REPLACE "\\n" "\n" with "${WITH}")
        string(REPLACE "\\t" "\t" with "${with}")
        string(FIND "${text}" "${replace}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "${FIXTURE}/${name}.txt holds no '${REPLACE}' to replace")
        endif()
        string(REPLACE "${replace}" "${with}" text "${text}")
    endif()
    file(WRITE "${work}/${name}.txt" "${text}")
endforeach()
if(RUN STREQUAL "annotations")
    set(arguments fixture "${work}/out.txt" "${work}/errors.txt" "${work}/both.txt"
        --record "${work}/record.txt")
elseif(RUN STREQUAL "traced")
    set(arguments fixture "${work}/trace.txt" "${work}/record.txt" "${work}/errors.txt")
elseif(RUN STREQUAL "names")
    set(arguments "${work}/names.txt")
else()
    # The expected text of the program the README names.
    file(READ "${work}/out.txt" text)
    file(WRITE "${work}/fixture.txt" "${text}")
    file(COPY_FILE "${work}/listing.txt" "${work}/fixture.listing.txt")
    set(arguments "${work}/readme.txt" "${work}" fixture --listings "${work}")
endif()
execute_process(COMMAND ${command} ${RUN} ${arguments}
    OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE status)
string(STRIP "${said}" said)
set(want 0)
if(DEFINED FILE)
    set(want 1)
endif()
if(NOT status STREQUAL want)
    message(FATAL_ERROR "heap_check ${RUN} ended with status ${status}, expected ${want}: ${said}")
endif()
message("${said}")
