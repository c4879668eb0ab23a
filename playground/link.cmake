# Usage: cmake -P link.cmake -- LINK-COMMAND...
#
# Links a program with the annotator, run as the linker's launcher: the
# command after "--". The annotator counts the heap's traffic by defining
# every form of operator new and delete, as a program may define some of
# its own; where the link fails because both do, this says so, in a line of
# its own, after the linker's words.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/command_after_dashes.cmake)
if(NOT command)
    message(FATAL_ERROR " usage: cmake -P link.cmake -- LINK-COMMAND...")
endif()
execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE output
    ERROR_VARIABLE output ECHO_OUTPUT_VARIABLE ECHO_ERROR_VARIABLE)
if(status EQUAL 0)
    return()
endif()
# GNU ld and gold, LLVM's lld and mold, demangled or not, and Microsoft's
# link ("error LNK2005: "void * __cdecl operator new(...)" ... already
# defined in ...").
if(output MATCHES "(multiple definition of|duplicate symbol|LNK2005)[^\n]*(operator (new|delete)|_Z(nw|na|dl|da))")
    message(FATAL_ERROR " playground: the program defines its own operator new or delete, and so "
        "cannot be annotated: the annotator counts the heap's traffic through its own, and one "
        "program cannot have both; build it without the annotator")
endif()
message(FATAL_ERROR " the link failed (${status})")
