# Usage: cmake -DWORK_DIR=DIR [-DSERVER=WINESERVER -DPREFIX=DIR -DKEEP=SECONDS]
#        -P start.cmake -- COMMAND [ARG...]
#
# Runs COMMAND, a program under its emulator, once, for whatever the
# emulator sets up on its first run; passes when the program was built and
# the run ended with status 0. With SERVER, the emulator is Wine, whose
# configuration folder is PREFIX: the folder made if it is not, its server
# is started, to stay up until KEEP seconds after its last program ends,
# and then this run starts Wine's own processes, which stay as long as the
# server. What Wine says, all of it, goes to logs of this run's folder
# under DIR, which this prints: making.log, server.log and wine.log, the
# last two written for as long as the server and those processes run.
include(${CMAKE_CURRENT_LIST_DIR}/command_after_dashes.cmake)
set(usage "cmake -DWORK_DIR=DIR [-DSERVER=WINESERVER -DPREFIX=DIR -DKEEP=SECONDS] -P start.cmake -- "
    "COMMAND [ARG...]")
string(CONCAT usage ${usage})
stop_reason(stop USAGE "${usage}" NEEDS WORK_DIR)
if(stop)
    message(FATAL_ERROR "${stop}")
endif()
make_work_dir("${WORK_DIR}" work)

# Files, not pipes: Wine's own processes, which stay, hold them.
function(start_program log)
    execute_process(COMMAND ${command} RESULT_VARIABLE status INPUT_FILE "${work}/stdin"
        OUTPUT_FILE "${work}/stdout" ERROR_FILE "${work}/${log}")
    file(READ "${work}/${log}" program_said)
    list(JOIN command " " shown)
    string(APPEND said "${shown}: status ${status}\n${program_said}")
    set(said "${said}" PARENT_SCOPE)
    set(status ${status} PARENT_SCOPE)
endfunction()

set(said "")
set(status 0)
if(SERVER)
    # Debian's wineserver keeps no time (-p0): each program that finds no
    # other running would start the server, and Wine's own processes, anew.
    # A server must start on a configuration folder that is made: the first
    # run makes it, under a server of its own, which then stops.
    set(ENV{WINEPREFIX} "${PREFIX}")
    list(FILTER command EXCLUDE REGEX "^WINEDEBUG=")
    if(NOT EXISTS "${PREFIX}/system.reg")
        start_program(making.log)
        execute_process(COMMAND ${SERVER} -w)
    endif()
    if(status EQUAL 0)
        execute_process(COMMAND ${SERVER} -p${KEEP} RESULT_VARIABLE server_status
            OUTPUT_FILE "${work}/server.log" ERROR_FILE "${work}/server.log")
        file(READ "${work}/server.log" server_said)
        # 2: a server runs already, that of another run of the tests.
        string(APPEND said "${SERVER} -p${KEEP}: status ${server_status}\n${server_said}")
    endif()
endif()
if(status EQUAL 0)
    start_program(wine.log)
endif()
if(NOT status STREQUAL "0")
    message(FATAL_ERROR " the emulator did not start the program; what it said (${work}):\n${said}")
endif()
message("What the emulator said as it started (${work}):\n${said}")
