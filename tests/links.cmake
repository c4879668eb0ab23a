# Usage: cmake -DFILES=FILE[,FILE...] -P links.cmake
#
# Checks the links of each Markdown file. A link to a file of the project,
# such as [CONTRIBUTING.md](CONTRIBUTING.md#windows) or a picture, must name
# one that exists (the part after # is not checked; one quoted as code is no
# link). And every clause tag, such as [list.ops], is a link to that clause
# of the C++17 text in the form
#   [[list.ops]](https://timsong-cpp.github.io/cppwp/n4659/list.ops)
# whose address ends in the tag's own name, and every address of that copy
# of the text is such a link. Whether the clause exists is not checked here:
# that needs the network, and no test reaches it.
cmake_minimum_required(VERSION 3.18)
if(NOT FILES)
    message(FATAL_ERROR "usage: cmake -DFILES=FILE[,FILE...] -P links.cmake")
endif()
string(REPLACE "," ";" files "${FILES}")

set(name "[a-z][a-z0-9_]*(\\.[a-z0-9_]+)+")
set(site "https://timsong-cpp.github.io/cppwp/n4659/")
string(REPLACE "." "\\." site_pattern "${site}")
set(failures "")
set(links 0)
set(local_links 0)
foreach(file IN LISTS files)
    file(READ "${file}" text)
    get_filename_component(folder "${file}" ABSOLUTE)
    get_filename_component(folder "${folder}" DIRECTORY)
    # A bracket in a list's item would join items, so "](" is marked first;
    # a link quoted as code is none.
    string(REGEX REPLACE "`[^`\n]*`" "" marked "${text}")
    string(REPLACE "](" " link:" marked "${marked}")
    string(REGEX MATCHALL " link:[^)#:]+(#[^)]*)?\\)" local "${marked}")
    foreach(link IN LISTS local)
        string(REGEX REPLACE "^ link:([^)#]+).*$" "\\1" target "${link}")
        if(NOT EXISTS "${folder}/${target}")
            string(APPEND failures "\n  ${file}: a link to ${target}, which is not there")
        endif()
        math(EXPR local_links "${local_links} + 1")
    endforeach()
    # Every tag, linked or not, and every address of the site, in any form.
    string(REGEX MATCHALL "\\[${name}\\]" tags "${text}")
    string(REGEX MATCHALL "timsong-cpp\\.github\\.io" addresses "${text}")
    string(REGEX MATCHALL "\\[\\[${name}\\]\\]\\(${site_pattern}[^)]*\\)" linked "${text}")
    foreach(link IN LISTS linked)
        string(REGEX REPLACE "^\\[\\[([^]]*)\\]\\].*" "\\1" tag "${link}")
        string(REGEX REPLACE "^.*/([^/]*)\\)$" "\\1" target "${link}")
        if(NOT tag STREQUAL target)
            string(APPEND failures "\n  ${file}: [${tag}] links to ${site}${target}")
        endif()
    endforeach()
    list(LENGTH tags tag_count)
    list(LENGTH addresses address_count)
    list(LENGTH linked link_count)
    if(NOT tag_count EQUAL link_count)
        # Name the tags that stand without their link.
        list(REMOVE_DUPLICATES tags)
        foreach(tag IN LISTS tags)
            string(REGEX REPLACE "^\\[(.*)\\]$" "\\1" bare "${tag}")
            string(REPLACE "." "\\." bare_pattern "${bare}")
            string(REGEX MATCHALL "\\[${bare_pattern}\\]" all "${text}")
            string(REGEX MATCHALL "\\[\\[${bare_pattern}\\]\\]\\(${site_pattern}" good "${text}")
            list(LENGTH all all_count)
            list(LENGTH good good_count)
            if(NOT all_count EQUAL good_count)
                string(APPEND failures "\n  ${file}: [${bare}] stands without its link, [[${bare}]](${site}${bare})")
            endif()
        endforeach()
    endif()
    if(NOT address_count EQUAL link_count)
        string(APPEND failures "\n  ${file}: ${address_count} addresses of ${site}, ${link_count} of them in a clause link [[name]](${site}name)")
    endif()
    math(EXPR links "${links} + ${link_count}")
endforeach()

if(NOT failures STREQUAL "")
    message(FATAL_ERROR "links:${failures}")
endif()
message("ok: ${local_links} links to files that are there, and ${links} clause links, each to the clause it names")
