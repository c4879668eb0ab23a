# The lines under an annotation that name the statements of its blocks:
# ten spaces, then what is no space. Sets OUT to TEXT without them:
#   without_statement_lines(OUT TEXT)
function(without_statement_lines out text)
    string(REGEX REPLACE "(^|\n)          [^ \n][^\n]*" "" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()
