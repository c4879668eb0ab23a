# Usage: cmake -DNAME=NAME -DDRAW=COMMAND -DCHECK=COMMAND -DWORK_DIR=DIR
#        [-DRECORD=FILE | -DCASE=WORD] [-DREPLACE=TEXT -DWITH=TEXT]
#        [-DEXPECTED=SVG | -DUPDATE=SVG] -P picture.cmake [-- COMMAND [ARG...]]
#
# Draws the picture of a program's heap, NAME.svg in a folder of this
# run's own under DIR, with DRAW (heap_picture, its words joined by "|"),
# from the record that COMMAND, an explained program, writes where
# HEAP_RECORD names, run with WORD as its last argument where given, or
# from FILE, a record; and checks it against the
# record with CHECK (heap_check picture, likewise joined), which says what
# it finds. REPLACE and WITH change the picture before it is checked, to
# show that a fault is found. Then, with EXPECTED, the picture must be
# that file, byte for byte; with UPDATE, it is written to that file, if it
# differs.
cmake_minimum_required(VERSION 3.18)
include(${CMAKE_CURRENT_LIST_DIR}/command_after_dashes.cmake)
set(usage "cmake -DNAME=NAME -DDRAW=COMMAND -DCHECK=COMMAND -DWORK_DIR=DIR "
    "[-DRECORD=FILE | -DCASE=WORD] "
    "[-DREPLACE=TEXT -DWITH=TEXT] [-DEXPECTED=SVG | -DUPDATE=SVG] -P picture.cmake "
    "[-- COMMAND [ARG...]]")
string(CONCAT usage ${usage})
if(NOT NAME OR NOT DRAW OR NOT CHECK OR NOT WORK_DIR)
    message(FATAL_ERROR "usage: ${usage}")
endif()
if(NOT RECORD)
    stop_reason(stop USAGE "${usage}")
    if(stop)
        message(FATAL_ERROR "${stop}")
    endif()
endif()
make_work_dir("${WORK_DIR}" work)
if(NOT RECORD)
    set(RECORD "${work}/${NAME}.record")
    set(ENV{HEAP_RECORD} "${RECORD}")
    execute_process(COMMAND ${command} ${CASE} INPUT_FILE "${work}/stdin" OUTPUT_FILE "${work}/stdout"
        ERROR_FILE "${work}/stderr" RESULT_VARIABLE status)
    unset(ENV{HEAP_RECORD})
    if(NOT status STREQUAL "0")
        message(FATAL_ERROR "${NAME}: the program ended with status ${status}")
    endif()
endif()
set(svg "${work}/${NAME}.svg")
string(REPLACE "|" ";" draw "${DRAW}")
execute_process(COMMAND ${draw} "${NAME}" "${RECORD}" "${svg}" RESULT_VARIABLE status
    ERROR_VARIABLE errors)
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${NAME}: heap_picture ended with status ${status}: ${errors}")
endif()
file(READ "${svg}" picture)
if(DEFINED REPLACE)
    string(REPLACE "${REPLACE}" "${WITH}" edited "${picture}")
    if(edited STREQUAL picture)
        message(FATAL_ERROR "${NAME}: the picture holds no '${REPLACE}' to replace")
    endif()
    set(picture "${edited}")
    set(svg "${work}/${NAME}.edited.svg")
    file(WRITE "${svg}" "${picture}")
endif()
string(REPLACE "|" ";" check "${CHECK}")
execute_process(COMMAND ${check} "${RECORD}" "${svg}" RESULT_VARIABLE status
    OUTPUT_VARIABLE said ERROR_VARIABLE faults)
if(NOT status STREQUAL "0")
    # Each line indented, which CMake shows as it is, unwrapped.
    string(STRIP "${faults}" faults)
    string(REPLACE "\n" "\n  " faults "${faults}")
    message(FATAL_ERROR "${NAME}: the picture and the record disagree (${svg}):\n  ${faults}")
endif()
message("${NAME}: ${said}")

if(EXPECTED AND NOT EXISTS "${EXPECTED}")
    message(FATAL_ERROR "${NAME}: there is no ${EXPECTED}: draw it with "
        "$ENV{DEMOS_BUILD_COMMAND} --target update_pictures")
elseif(EXPECTED)
    file(READ "${EXPECTED}" want)
    if(NOT want STREQUAL picture)
        # The first line that differs.
        string(REPLACE ";" "," want "${want}")
        string(REPLACE ";" "," got "${picture}")
        string(REPLACE "\n" ";" want "${want}")
        string(REPLACE "\n" ";" got "${got}")
        list(LENGTH got got_count)
        set(n 0)
        foreach(line IN LISTS want)
            set(other "")
            if(n LESS got_count)
                list(GET got ${n} other)
            endif()
            math(EXPR n "${n} + 1")
            if(NOT line STREQUAL other)
                set(there "${line}")
                break()
            endif()
        endforeach()
        message(FATAL_ERROR "${NAME}: ${EXPECTED} is not the picture drawn (${svg}): at line "
            "${n}, '${there}' there, '${other}' drawn; if the change is meant, rewrite the copies "
            "with $ENV{DEMOS_BUILD_COMMAND} --target update_pictures")
    endif()
    message("ok: ${EXPECTED} is the picture drawn")
elseif(UPDATE)
    write_if_changed("${UPDATE}" "${picture}" "drawn anew; look at the change before committing it")
endif()
