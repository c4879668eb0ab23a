# The reader of the annotations' lists of blocks for the script that checks
# what is drawn from them (picture.cmake); heap_check reads them for every
# other test.
#
# read_block(ROW WORD) reads one word of the list of annotation ROW, the
# one under line ROW: +N, a block of N bytes allocated, kept in live_ROW,
# the sizes of the blocks allocated under that line and listed there that
# are not freed yet; or -N, a block of N bytes freed that was allocated
# under the same line, or -N@L, under line L, an earlier one, and taken out
# of live_L. It sets, in the caller's scope:
# - block_size to N, block_from to the line the block was allocated under,
#   and block_freed to TRUE for a block freed, else FALSE;
# - block_paired to TRUE where a block freed was taken out of live_L, and
#   to FALSE where it was not listed there, as the list of a line whose
#   caller set cut_L to TRUE may leave it out (" and K more");
# - block_guessed to TRUE where live_L holds another block of N bytes, which
#   the annotations do not tell apart from the one freed;
# - block_fault to why WORD cannot be read so, or to "".
function(read_block row word)
    set(block_fault "" PARENT_SCOPE)
    set(block_freed FALSE PARENT_SCOPE)
    set(block_paired FALSE PARENT_SCOPE)
    set(block_guessed FALSE PARENT_SCOPE)
    set(block_from ${row} PARENT_SCOPE)
    if(word MATCHES "^\\+([0-9]+)$")
        set(block_size ${CMAKE_MATCH_1} PARENT_SCOPE)
        list(APPEND live_${row} ${CMAKE_MATCH_1})
        set(live_${row} "${live_${row}}" PARENT_SCOPE)
        return()
    elseif(NOT word MATCHES "^-([0-9]+)(@([0-9]+))?$")
        set(block_fault "'${word}' is not +N, -N or -N@L" PARENT_SCOPE)
        return()
    endif()
    set(size ${CMAKE_MATCH_1})
    set(from "${CMAKE_MATCH_3}")
    set(block_size ${size} PARENT_SCOPE)
    set(block_freed TRUE PARENT_SCOPE)
    if(from STREQUAL "")
        set(from ${row})
    elseif(NOT from LESS row OR from LESS 1)
        set(block_fault "'${word}' names line ${from}, not an earlier one" PARENT_SCOPE)
        return()
    endif()
    set(block_from ${from} PARENT_SCOPE)
    list(FIND live_${from} ${size} at)
    if(at EQUAL -1)
        if(NOT cut_${from})
            set(block_fault "'${word}' frees a block of ${size} bytes that annotation ${from} lists no +${size} for that is still unfreed" PARENT_SCOPE)
        endif()
        return()
    endif()
    list(REMOVE_AT live_${from} ${at})
    set(live_${from} "${live_${from}}" PARENT_SCOPE)
    set(block_paired TRUE PARENT_SCOPE)
    list(FIND live_${from} ${size} other)
    if(other GREATER -1)
        set(block_guessed TRUE PARENT_SCOPE)
    endif()
endfunction()
