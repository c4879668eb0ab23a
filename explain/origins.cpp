// Names the statement of the program's own that led to a block, and the
// library's operation that it called. The stack is walked by its frame
// pointers while it stays in the program's own code, which the explained
// build compiles with them, and by libbacktrace's unwinder from where it
// leaves it (GNU's std::string, in libstdc++.so, keeps none); libbacktrace
// reads the debug information, each return address once (addresses.cpp).
#include "origins.h"

#if defined(EXPLAIN_ORIGINS)

#include "addresses.h"

#include <array>
#include <cstddef>

// The ends of the executable's code, which the linker defines.
extern "C" char __executable_start[]; // NOLINT(bugprone-reserved-identifier)
extern "C" char etext[];

namespace explain {

namespace {

// An origin is a statement and an operation, both kept names.
struct Known {
    const char *statement = nullptr;
    const char *operation = nullptr;
    heap::Origin first = 0; // the first origin of its statement
};
constexpr std::size_t originRoom = 8192;
std::array<Known, originRoom> origins{};
std::array<heap::Origin, originRoom * 2> originIndex{};
heap::Origin originCount = 0;
bool statementSeen = false;

heap::Origin intern(const char *statement, const char *operation, Named named)
{
    const std::size_t mask = originIndex.size() - 1;
    const auto mixed = (reinterpret_cast<std::uintptr_t>(statement) * 31U) ^
                       reinterpret_cast<std::uintptr_t>(operation);
    std::size_t slot = static_cast<std::size_t>(mixed * 0x9E3779B97F4A7C15ULL >> 7U) & mask;
    for (;;) {
        const heap::Origin at = originIndex.at(slot);
        if (at == 0) {
            break;
        }
        const Known &known = origins.at(at - 1);
        if (known.statement == statement && known.operation == operation) {
            return at;
        }
        slot = (slot + 1) & mask;
    }
    if (originCount == originRoom) {
        return 0;
    }
    heap::Origin first = originCount + 1;
    for (heap::Origin other = 1; other <= originCount; ++other) {
        if (origins.at(other - 1).statement == statement) {
            first = other;
            break;
        }
    }
    origins.at(originCount) = Known{statement, operation, first};
    originIndex.at(slot) = ++originCount;
    named(originCount, statement, operation);
    return originCount;
}

// The walk: the return addresses from the operator outwards, in turn.
struct Walk {
    const char *word;
    const char *called = nullptr;
    const Address *found = nullptr;
    bool began = false;
    bool inMain = false;
    std::uintptr_t first = 0;

    // Takes one address; true once the program's statement is found.
    bool take(std::uintptr_t pc)
    {
        const Address &address = lookUp(pc);
        if (address.statement != nullptr) {
            found = &address;
            if (address.called != nullptr) {
                called = address.called;
            }
            return true;
        }
        called = address.outer != nullptr ? address.outer : called;
        inMain = inMain || (address.outer != nullptr && address.outer == entryName());
        return false;
    }
};

int unwound(void *data, std::uintptr_t pc)
{
    auto &walk = *static_cast<Walk *>(data);
    // The annotator's own frames, up to the operator's.
    if (!walk.began) {
        walk.began = pc == walk.first;
        if (!walk.began) {
            return 0;
        }
    }
    return walk.take(pc) ? 1 : 0;
}

#if defined(EXPLAIN_FRAME_WALK)
// Whether a return address is in the executable's code, which the explained
// build compiles with frame pointers.
bool inExecutable(std::uintptr_t pc)
{
    return pc > reinterpret_cast<std::uintptr_t>(__executable_start) &&
           pc <= reinterpret_cast<std::uintptr_t>(etext);
}
#endif

// Through the program's own code, compiled with frame pointers: true where
// the statement was found, false where the walk left that code first.
bool walkFrames(const Caller &caller, Walk &walk)
{
#if defined(EXPLAIN_FRAME_WALK)
    std::uintptr_t pc = caller.returnAddress;
    const auto *frame = static_cast<const void *const *>(caller.frame);
    const auto *inner = static_cast<const void *const *>(__builtin_frame_address(0));
    for (int depth = 0; depth < 64 && inExecutable(pc); ++depth) {
        if (walk.take(pc - 1)) {
            return true;
        }
        if (frame <= inner || reinterpret_cast<std::uintptr_t>(frame) % sizeof frame != 0) {
            return false;
        }
        inner = frame;
        pc = reinterpret_cast<std::uintptr_t>(frame[1]);
        frame = static_cast<const void *const *>(frame[0]);
    }
#else
    (void)caller;
    (void)walk;
#endif
    return false;
}

} // namespace

heap::Origin originOf(const Caller &caller, const char *word, Named named)
{
    if (!readable()) {
        return 0;
    }
    Walk walk{word};
    walk.first = caller.returnAddress - 1;
    if (!walkFrames(caller, walk)) {
        walk = Walk{word};
        walk.first = caller.returnAddress - 1;
        unwind(unwound, &walk);
    }
    if (walk.found == nullptr) {
        // No frame of the program's: the runtime's own block, unless main
        // is on the stack at an address the debug information names no
        // line of the program's for.
        const char *whose = statementSeen ? "the runtime" : "the runtime, before main";
        if (walk.inMain) {
            whose = "main, at no line the debug information names";
        }
        return intern("", keepName(whose), named);
    }
    statementSeen = true;
    const bool direct = walk.called == nullptr;
    return intern(walk.found->statement, direct ? keepName(word) : walk.called, named);
}

heap::Place placeOf(heap::Origin origin)
{
    if (origin == 0 || origin > originCount) {
        return {};
    }
    const Known &known = origins.at(origin - 1);
    return {known.statement, known.operation};
}

heap::Origin statementOf(heap::Origin origin)
{
    return origin == 0 || origin > originCount ? 0 : origins.at(origin - 1).first;
}

heap::Place statementNow()
{
    if (!readable()) {
        return {};
    }
    Walk walk{""};
    walk.began = true;
    unwind(unwound, &walk);
    if (walk.found == nullptr) {
        return {};
    }
    return {walk.found->statement, walk.called != nullptr ? walk.called : ""};
}

bool namesOrigins()
{
    return true;
}

} // namespace explain

#else

namespace explain {

heap::Origin originOf(const Caller & /*caller*/, const char * /*word*/, Named /*named*/)
{
    return 0;
}

heap::Place placeOf(heap::Origin /*origin*/)
{
    return {};
}

heap::Origin statementOf(heap::Origin /*origin*/)
{
    return 0;
}

heap::Place statementNow()
{
    return {};
}

bool namesOrigins()
{
    return false;
}

} // namespace explain

#endif
