# The reader of the case tables of tests/ (NAME.cases), for each table's
# one reader in the file that registers its tests: the row is found once,
# at configure time, and its test is given its fields. A table changed
# since then makes CTest stop before it runs any test (see
# check_case_tables_when_testing).
#
# read_case_table(FILE PREFIX COLUMN...)
# Reads FILE, whose rows are its lines that are neither empty nor comments
# (#), each one field a COLUMN, separated by "|"; the last column takes the
# rest of the row, "|" and all. The spaces around a field are not its own.
# Sets PREFIX_rows to the rows' numbers, 1 to N, and for row N,
# PREFIX_N_where to FILE:LINE and PREFIX_N_COLUMN to each field. A row with
# too few fields, or with a semicolon, which CMake reads as a list
# separator, fails configuring, naming it. Configuring runs again when FILE
# changes.
function(read_case_table file prefix)
    set(columns ${ARGN})
    list(LENGTH columns column_count)
    list(JOIN columns " | " shape)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(READ ${file} text)
    file(SHA256 ${file} hash)
    set_property(DIRECTORY APPEND PROPERTY case_tables_read "${file}|${hash}")
    string(ASCII 31 separator)
    string(REPLACE ";" "${separator}" text "${text}")
    string(REPLACE "\r" "" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(rows)
    set(line_number 0)
    foreach(line IN LISTS lines)
        math(EXPR line_number "${line_number} + 1")
        if(line MATCHES "^[ \t]*(#|$)")
            continue()
        endif()
        list(LENGTH rows n)
        math(EXPR n "${n} + 1")
        list(APPEND rows ${n})
        set(where "${file}:${line_number}")
        set(${prefix}_${n}_where "${where}" PARENT_SCOPE)
        if(line MATCHES "${separator}")
            message(FATAL_ERROR "${where}: a row holds a semicolon, which CMake reads as a list "
                "separator: '${line}'")
        endif()
        set(rest "${line}")
        set(index 0)
        foreach(column IN LISTS columns)
            math(EXPR index "${index} + 1")
            if(index LESS column_count)
                string(FIND "${rest}" "|" at)
                if(at EQUAL -1)
                    message(FATAL_ERROR "${where}: '${line}' has ${index} fields, not ${column_count}: "
                        "'${shape}'")
                endif()
                string(SUBSTRING "${rest}" 0 ${at} field)
                math(EXPR at "${at} + 1")
                string(SUBSTRING "${rest}" ${at} -1 rest)
            else()
                set(field "${rest}")
            endif()
            string(STRIP "${field}" field)
            set(${prefix}_${n}_${column} "${field}" PARENT_SCOPE)
        endforeach()
    endforeach()
    set(${prefix}_rows ${rows} PARENT_SCOPE)
endfunction()

# Fails configuring unless VALUE, the field COLUMN of the row at WHERE, is
# one of ALLOWED... (or, with MATCHING, matches the regular expression
# ALLOWED, of which TEXT says the values): a message names the row, the
# value and the values allowed.
#   check_case_value(WHERE COLUMN VALUE ALLOWED...)
#   check_case_value(WHERE COLUMN VALUE MATCHING REGEX TEXT)
function(check_case_value where column value)
    if(ARGV3 STREQUAL "MATCHING")
        if(NOT value MATCHES "${ARGV4}")
            message(FATAL_ERROR "${where}: the ${column} '${value}' is not ${ARGV5}")
        endif()
        return()
    endif()
    set(allowed ${ARGN})
    if(NOT value IN_LIST allowed)
        list(JOIN allowed ", " allowed)
        message(FATAL_ERROR "${where}: the ${column} '${value}' is none of those allowed: ${allowed}")
    endif()
endfunction()

# Makes CTest stop before it runs any test, saying that configuring is due,
# once a table read here is changed or gone: its tests were given its rows
# as they were when configuring, and would pass or fail on those.
# AGAIN is the command that configures again. CTest reads the check, the
# file CHECK, as it reads the tests.
#   check_case_tables_when_testing(AGAIN CHECK)
function(check_case_tables_when_testing again check)
    get_property(read DIRECTORY PROPERTY case_tables_read)
    set(tables "")
    foreach(table IN LISTS read)
        string(APPEND tables "\n    [==[${table}]==]")
    endforeach()
    string(CONFIGURE [[
# Written when configuring, by tests/case_tables.cmake: each table read, and
# its hash then.
set(changed)
foreach(table IN ITEMS@tables@)
    string(REGEX REPLACE "[|][^|]*$" "" file "${table}")
    string(REGEX REPLACE "^.*[|]" "" hash "${table}")
    set(now)
    if(EXISTS "${file}")
        file(SHA256 "${file}" now)
    endif()
    if(NOT now STREQUAL hash)
        list(APPEND changed "${file}")
    endif()
endforeach()
if(changed)
    list(JOIN changed ", " changed)
    message(FATAL_ERROR " configuring is due: ${changed} changed since configuring, and the "
        "tests hold its rows of then: configure again, with " [==[@again@]==] " (which "
        "configures first), then run the tests")
endif()
]] text @ONLY)
    file(WRITE ${check} "${text}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${check})
endfunction()
