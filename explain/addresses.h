// What the debug information says of a return address (addresses.cpp), for
// the naming of each block's origin (origins.cpp).
#ifndef EXPLAIN_ADDRESSES_H
#define EXPLAIN_ADDRESSES_H

#include <cstdint>

namespace explain {

// What one return address says: the program's statement, where a frame of
// the program's own is at it, and the function inlined into that frame that
// it called; or else the outermost function there, which the statement of
// a frame further out called. Names are kept, each once, so that they are
// told apart by their address.
struct Address {
    std::uintptr_t pc = 0;
    const char *statement = nullptr;
    const char *called = nullptr;
    const char *outer = nullptr;
};

// With heapLock held, as all here: the debug information, read the first
// time it is asked for; false where it cannot be, or is not the
// executable's.
bool readable();
// An address's reading, once; readable() first.
const Address &lookUp(std::uintptr_t pc);
// A name kept for good.
const char *keepName(const char *text);
// The kept name of the program's entry, "main".
const char *entryName();
// The return addresses from the caller of this function outwards, each
// less one, to TAKE until it returns nonzero; readable() first.
void unwind(int (*take)(void *data, std::uintptr_t pc), void *data);

} // namespace explain

#endif
