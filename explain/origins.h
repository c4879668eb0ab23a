// Where each block comes from: the program's statement that led to it, and
// the library's operation that the statement called (origins.cpp).
#ifndef EXPLAIN_ORIGINS_H
#define EXPLAIN_ORIGINS_H

#include "record.h"

#include <cstdint>

namespace explain {

// What an operator knows of its caller: where it returns to, and the
// caller's frame, from which a walk of frame pointers goes on.
struct Caller {
    std::uintptr_t returnAddress = 0;
    const void *frame = nullptr;
};

// The caller of the function this is written in, taken in that function's
// own frame; a builtin must not be called from a function of its own.
#if defined(__GNUC__)
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define EXPLAIN_CALLER()                                                                           \
    ::explain::Caller                                                                              \
    {                                                                                              \
        reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)),                             \
            *static_cast<const void *const *>(__builtin_frame_address(0))                          \
    }
#else
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define EXPLAIN_CALLER()                                                                           \
    ::explain::Caller                                                                              \
    {                                                                                              \
    }
#endif

// With heapLock held: the origin of a block that `caller` allocated or
// freed through the operator `word` ("new", "delete[]", ...), named in the
// record, through `named`, the first time it is seen; 0 where the build
// cannot tell.
using Named = void (*)(heap::Origin origin, const char *statement, const char *operation);
heap::Origin originOf(const Caller &caller, const char *word, Named named);

// With heapLock held: the names of an origin, for the text under a line.
heap::Place placeOf(heap::Origin origin);

// With heapLock held: the first origin of the same statement, by which
// the text groups the blocks of a statement's operations.
heap::Origin statementOf(heap::Origin origin);

// With heapLock held: the program's statement innermost on this thread's
// stack, and the library's operation it called there ("" where it called
// none); {} where no statement is found.
heap::Place statementNow();

// Whether this build names origins at all.
bool namesOrigins();

} // namespace explain

#endif
