# For the scripts run as `cmake ... -P SCRIPT -- COMMAND [ARG...]`: sets
# `command` to the list of what follows "--", `program_path` to its last
# word, the program (which the command may run under a tool), and
# `program` to that file's name.
set(command)
set(in_command FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(index RANGE 1 ${last})
    if(in_command)
        list(APPEND command "${CMAKE_ARGV${index}}")
    elseif(CMAKE_ARGV${index} STREQUAL "--")
        set(in_command TRUE)
    endif()
endforeach()
set(program_path "")
set(program "")
if(command)
    list(GET command -1 program_path)
    get_filename_component(program "${program_path}" NAME)
endif()
