# Usage: cmake -DCASE=NAME -DWORK_DIR=DIR -P run_program.cmake -- BASH
#
# run_program (command_after_dashes.cmake) runs once more only a run that
# Wine failed. Each case runs a script through it that counts its runs (its
# lines end in newlines: the function's arguments are a list):
#   killed-once: under Wine, the first run is ended by SIGKILL and the
#     second ends with status 0, which is the status given;
#   lost-server: under Wine, each run writes Wine's words on losing its
#     server and ends with status 1: run twice, status 1;
#   program-fails: under Wine, the program ends with status 3: run once;
#   killed-not-wine: without Wine, a run ended by SIGKILL: run once.
include(${CMAKE_CURRENT_LIST_DIR}/command_after_dashes.cmake)
make_work_dir("${WORK_DIR}" work)
set(count "${work}/count")
# The script finds the file by the environment, whatever its path holds.
set(ENV{RUN_COUNT} "${count}")
set(ENV{DEMOS_EMULATOR} Wine)
if(CASE STREQUAL "killed-once")
    set(script "echo run >>\"$RUN_COUNT\"\n[ \"$(wc -l <\"$RUN_COUNT\")\" -gt 1 ] && exit 0\nkill -KILL $$")
    set(want 2 0)
elseif(CASE STREQUAL "lost-server")
    set(script "echo run >>\"$RUN_COUNT\"\necho 'wine client error:0: recvmsg: Connection reset by peer' >&2\nexit 1")
    set(want 2 1)
elseif(CASE STREQUAL "program-fails")
    set(script "echo run >>\"$RUN_COUNT\"\necho 'a wine client error of its own' >&2\nexit 3")
    set(want 1 3)
elseif(CASE STREQUAL "killed-not-wine")
    set(ENV{DEMOS_EMULATOR} "")
    set(script "echo run >>\"$RUN_COUNT\"\nkill -KILL $$")
    set(want 1 "Subprocess killed")
else()
    message(FATAL_ERROR "run_program.cmake: no case ${CASE}")
endif()
run_program(status COMMAND ${command} -c "${script}" OUTPUT_QUIET ERROR_FILE "${work}/stderr")
file(STRINGS "${count}" runs)
list(LENGTH runs runs)
list(GET want 0 want_runs)
list(GET want 1 want_status)
if(NOT runs EQUAL want_runs OR NOT status STREQUAL want_status)
    message(FATAL_ERROR "${CASE}: ${runs} runs, status ${status}; expected ${want_runs} runs, "
        "status ${want_status}")
endif()
message("ok: ${CASE}: ${runs} runs, status ${status}")
