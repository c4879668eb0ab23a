# Probes, linked with the platform layer as the programs are, for paths the
# programs never take: text left in the buffer of a stream in an error
# state, more text than the buffer holds, text written through the C
# library's stream, a program that writes nothing, and one that uses up the
# descriptors it may open before it writes.
set(probes probe_stream_error probe_large probe_stdio probe_silent)
if(NOT WIN32)
    list(APPEND probes probe_descriptors)
endif()
foreach(probe IN LISTS probes)
    string(REPLACE "probe_" "" source ${probe})
    add_executable(${probe} probes/${source}.cpp)
    target_link_libraries(${probe} PRIVATE demo_options platform)
endforeach()
string(REPEAT "0123456789" 10000 large_text)
set(probe_stream_error_text "left in the buffer\n")
set(probe_large_text "${large_text}\n")
set(probe_stdio_text "written through stdio\n")
foreach(probe probe_stream_error probe_large probe_stdio)
    file(CONFIGURE OUTPUT ${expected_dir}/${probe}.txt CONTENT "${${probe}_text}"
        NEWLINE_STYLE UNIX)
    add_program_output_test(${probe} ${expected_dir}/${probe}.txt)
endforeach()
