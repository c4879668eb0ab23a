# The project's folder in the user's cache, which every tree of the project
# shares: the libc++ that .ci/unpack-libcxx unpacks, and the npm packages
# that .ci/run installs, so that a later run needs no network for them.
# By the XDG base directory rule, a relative XDG_CACHE_HOME is ignored.
# Included, it sets `cache_folder`; run as `cmake -P cmake/cache_folder.cmake`,
# it prints it, for the shell scripts.
if(IS_ABSOLUTE "$ENV{XDG_CACHE_HOME}")
    set(cache_folder "$ENV{XDG_CACHE_HOME}/sequence_demos")
else()
    set(cache_folder "$ENV{HOME}/.cache/sequence_demos")
endif()
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${cache_folder}")
endif()
