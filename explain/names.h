// The short form of a function's name that the views show a learner.
#ifndef EXPLAIN_NAMES_H
#define EXPLAIN_NAMES_H

#include <cstddef>

namespace heap {

// The short form a learner reads of a function's demangled name: no return
// type, parameters, template arguments of the function itself, allocator or
// char_traits arguments, default comparators, inline namespaces or ABI tags;
// std::basic_string<char> as std::string, a constructor named by its class,
// a lambda as {lambda}, any byte outside printable ASCII as '?'. Writes at
// most ROOM - 1 characters and a NUL into OUT, ending in "..." where the
// form is longer, and gives the length written. It allocates nothing: the
// annotator calls it from inside operator new.
std::size_t shortName(const char *demangled, char *out, std::size_t room);

} // namespace heap

#endif
