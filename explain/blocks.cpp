// Counts what operator new hands out and operator delete takes back: every
// replaceable form, a table of the blocks held, and each block's life in the
// record.
#include "annotator.h"
#include "origins.h"
#include "table.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace explain {

std::mutex heapLock;
std::atomic<int> handlersRunning{0};

namespace {

// The window being counted, the next block's identity, and the record,
// kept from the start until the annotator knows whether it has a file; all
// ready before any constructor runs. While a line is open, what comes
// after its last character is counted apart, in `after`, and held in the
// record: a character more makes it the line's, the line's end the next's.
heap::Window heapWindow;
heap::Window after;
bool lineOpen = false;
std::uint64_t afterFirst = 0;
std::uint64_t nextId = 1;
heap::record::Writer record(writeRecord);
bool recording = true;
bool counting = true;

// The identity of the first block of each window, from window 1, so that a
// block's window is found from its identity, and the table need not keep
// it: a static array first, then one from malloc as lines go on.
constexpr std::size_t firstWindows = 4096;
std::array<std::uint64_t, firstWindows> firstStarts{1};
std::uint64_t *starts = firstStarts.data();
std::size_t startsRoom = firstWindows;

std::uint64_t windowOf(std::uint64_t id)
{
    if (lineOpen && id >= afterFirst) {
        return 0;
    }
    // The last window whose first identity is not past the block's: most
    // often the window being counted.
    const auto known =
        static_cast<std::size_t>(std::min<std::uint64_t>(heapWindow.number, startsRoom));
    if (id >= starts[known - 1]) {
        return known;
    }
    return static_cast<std::uint64_t>(std::upper_bound(starts, starts + known, id) - starts);
}

void named(heap::Origin origin, const char *statement, const char *operation)
{
    if (recording) {
        record.origin(origin, statement, operation);
    }
}

// What came after the open line's last character is the line's: counted
// in it, and let go in the record, which holds what comes next anew.
void joinLine()
{
    heap::merge(heapWindow, after);
    after = heap::Window{};
    afterFirst = nextId;
    if (recording) {
        record.release();
        record.hold();
    }
}

// Counts a block's allocation or free where it stands, and records it;
// what the record could hold no longer, past a line's last character, is
// the line's.
void count(std::uint64_t first, std::uint64_t bytes, bool freed, std::uint64_t from,
           heap::Origin origin)
{
    heap::add(lineOpen ? after : heapWindow, bytes, freed, from,
              heap::Asked{origin, statementOf(origin)});
    if (!recording) {
        return;
    }
    if (freed) {
        record.freed(first, origin);
    } else {
        record.allocated(bytes, origin);
    }
    if (lineOpen && !record.holding()) {
        joinLine();
    }
}

#if defined(EXPLAIN_CHECKED)
// In a build with the checks, each block's origin, by identity, from
// malloc as blocks go on, and the blocks last given back, so that a check
// that finds storage used after it was freed can say whose it was.
heap::Origin *madeBy = nullptr;
std::uint64_t madeRoom = 0;
struct Freed {
    std::uintptr_t start;
    std::size_t size;
    std::uint64_t id;
    heap::Origin freed;
};
constexpr std::size_t freedKept = 4096;
std::array<Freed, freedKept> lastFreed{};
std::size_t freedCount = 0;

void made(std::uint64_t id, heap::Origin origin)
{
    if (id >= madeRoom) {
        const std::uint64_t larger = std::max<std::uint64_t>(4096, madeRoom * 2);
        auto *grown = static_cast<heap::Origin *>(
            std::realloc(madeBy, static_cast<std::size_t>(larger) * sizeof *madeBy));
        if (grown == nullptr) {
            return;
        }
        std::fill(grown + madeRoom, grown + larger, heap::Origin{0});
        madeBy = grown;
        madeRoom = larger;
    }
    madeBy[id] = origin;
}

void freed(const void *block, const Kept &kept, heap::Origin origin)
{
    lastFreed.at(freedCount++ % freedKept) =
        Freed{reinterpret_cast<std::uintptr_t>(block), kept.size, kept.id, origin};
}
#else
void made(std::uint64_t /*id*/, heap::Origin /*origin*/)
{
}
void freed(const void * /*block*/, const Kept & /*kept*/, heap::Origin /*origin*/)
{
}
#endif

// Keeps a block handed out, counts and records it; false where there is
// no room.
bool keep(void *block, std::size_t size, bool aligned, const Caller &caller, const char *word)
{
    const std::lock_guard<std::mutex> lock(heapLock);
    if (!keepBlock(block, Kept{size, aligned, nextId})) {
        return false;
    }
    const heap::Origin origin = counting ? originOf(caller, word, named) : 0;
    made(nextId++, origin);
    count(size, size, false, 0, origin);
    return true;
}

// Forgets a block given back, counts and records it, and says where
// malloc's block starts. A block that is not kept was never handed out, or
// was given back before: it goes to free as it is, which may tell.
void *forget(void *block, const Caller &caller, const char *word)
{
    const std::lock_guard<std::mutex> lock(heapLock);
    Kept kept;
    if (!forgetBlock(block, kept)) {
        return block;
    }
    const heap::Origin origin = counting ? originOf(caller, word, named) : 0;
    freed(block, kept, origin);
    count(kept.id, kept.size, true, windowOf(kept.id), origin);
    // An aligned block keeps, just in front of it, how far into malloc's
    // block it starts.
    std::size_t before = 0;
    if (kept.aligned) {
        std::memcpy(&before, static_cast<char *>(block) - sizeof before, sizeof before);
    }
    return static_cast<char *>(block) - before;
}

struct HandlerRunning {
    HandlerRunning() { ++handlersRunning; }
    HandlerRunning(const HandlerRunning &) = delete;
    HandlerRunning &operator=(const HandlerRunning &) = delete;
    ~HandlerRunning() { --handlersRunning; }
};

// As the library's operator new: storage, the new handler's turn until it
// gives up, or std::bad_alloc. An alignment past malloc's is met within a
// larger block, the distance kept in front; a size past PTRDIFF_MAX is
// refused before malloc is asked, as no object can be that large.
void *obtain(std::size_t size, std::align_val_t alignment, const Caller &caller, const char *word)
{
    constexpr auto largest = static_cast<std::size_t>(PTRDIFF_MAX);
    const auto align = static_cast<std::size_t>(alignment);
    const std::size_t extra = align <= alignof(std::max_align_t) ? 0 : align;
    for (;;) {
        if (extra <= largest && size <= largest - extra) {
            const std::size_t space = size + extra;
            void *start = std::malloc(space == 0 ? 1 : space);
            char *block = static_cast<char *>(start);
            if (start != nullptr && extra != 0) {
                void *past = block + 1;
                std::size_t room = space - 1;
                block = static_cast<char *>(std::align(align, size, past, room));
                const auto before = static_cast<std::size_t>(block - static_cast<char *>(start));
                std::memcpy(block - sizeof before, &before, sizeof before);
            }
            if (start != nullptr && keep(block, size, extra != 0, caller, word)) {
                return block;
            }
            std::free(start);
        }
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        const HandlerRunning running;
        handler();
    }
}

void release(void *block, const Caller &caller, const char *word) noexcept
{
    if (block != nullptr) {
        std::free(forget(block, caller, word));
    }
}

// As the library's nothrow forms, which catch whatever the new handler
// throws, not only std::bad_alloc.
void *obtainOrNull(std::size_t size, std::align_val_t alignment, const Caller &caller,
                   const char *word) noexcept
{
    try {
        return obtain(size, alignment, caller, word);
    } catch (...) {
        return nullptr;
    }
}

// A window ends: the next one's first block is `first`.
heap::Window endWindow(std::uint64_t first, const heap::Window &next)
{
    const heap::Window ended = heapWindow;
    heapWindow = next;
    heapWindow.number = ended.number + 1;
    if (heapWindow.number > startsRoom) {
        // Should malloc have no room for more, a block of a later window is
        // said to be of the last window that had room.
        const std::size_t larger = startsRoom * 2;
        auto *grown = static_cast<std::uint64_t *>(std::malloc(larger * sizeof *starts));
        if (grown != nullptr) {
            std::memcpy(grown, starts, startsRoom * sizeof *starts);
            if (starts != firstStarts.data()) {
                std::free(starts);
            }
            starts = grown;
            startsRoom = larger;
        }
    }
    if (heapWindow.number <= startsRoom) {
        starts[heapWindow.number - 1] = first;
    }
    return ended;
}

} // namespace

void characterTaken()
{
    const std::lock_guard<std::mutex> lock(heapLock);
    if (lineOpen && after.counts == heap::Counts{}) {
        return;
    }
    joinLine();
    lineOpen = true;
}

heap::Window lineEnded(const char *text, std::size_t count)
{
    const std::lock_guard<std::mutex> lock(heapLock);
    const std::uint64_t first = lineOpen ? afterFirst : nextId;
    const heap::Window ended = endWindow(first, lineOpen ? after : heap::Window{});
    lineOpen = false;
    after = heap::Window{};
    if (recording) {
        record.lineEnded(text, count);
        record.flush();
    }
    return ended;
}

heap::Window exitWindow(bool exited)
{
    const std::lock_guard<std::mutex> lock(heapLock);
    heap::Window ended = heapWindow;
    heap::merge(ended, after);
    lineOpen = false;
    counting = false;
    if (recording) {
        record.release();
        if (exited) {
            record.exited();
        }
        record.flush();
        recording = false;
    }
    return ended;
}

heap::Place namedPlace(heap::Origin origin)
{
    const std::lock_guard<std::mutex> lock(heapLock);
    return placeOf(origin);
}

bool freedBlockAt(std::uintptr_t address, FreedBlock &found)
{
#if defined(EXPLAIN_CHECKED)
    for (std::size_t back = 1; back <= std::min(freedCount, freedKept); ++back) {
        const Freed &block = lastFreed.at((freedCount - back) % freedKept);
        if (address >= block.start &&
            address - block.start < std::max<std::size_t>(block.size, 1)) {
            found = FreedBlock{block.size, block.id < madeRoom ? madeBy[block.id] : 0, block.freed};
            return true;
        }
    }
#else
    (void)address;
    (void)found;
#endif
    return false;
}

void flushRecord()
{
    record.flush();
}

void stopRecording()
{
    const std::lock_guard<std::mutex> lock(heapLock);
    stopRecordingInChild();
}

void stopRecordingInChild()
{
    record.drop();
    recording = false;
}

} // namespace explain

using Size = std::size_t;
using Align = std::align_val_t;
using NoThrow = const std::nothrow_t &;
using explain::obtain;
using explain::obtainOrNull;
using explain::release;
const Align plain{__STDCPP_DEFAULT_NEW_ALIGNMENT__};

// Every replaceable form, one a line: the library's own array and nothrow
// forms call the plain ones, but a sanitizer's runtime, which stands in for
// the library's forms, does not. Valgrind replaces these too, unless told
// to keep the program's own, as the memcheck tests tell it. The table
// keeps each block's size, so a delete told the size and alignment needs
// neither.
// clang-format off
void *operator new(Size n) { return obtain(n, plain, EXPLAIN_CALLER(), "new"); }
void *operator new[](Size n) { return obtain(n, plain, EXPLAIN_CALLER(), "new[]"); }
void *operator new(Size n, Align a) { return obtain(n, a, EXPLAIN_CALLER(), "new"); }
void *operator new[](Size n, Align a) { return obtain(n, a, EXPLAIN_CALLER(), "new[]"); }
void *operator new(Size n, NoThrow /*tag*/) noexcept { return obtainOrNull(n, plain, EXPLAIN_CALLER(), "new"); }
void *operator new[](Size n, NoThrow /*tag*/) noexcept { return obtainOrNull(n, plain, EXPLAIN_CALLER(), "new[]"); }
void *operator new(Size n, Align a, NoThrow /*tag*/) noexcept { return obtainOrNull(n, a, EXPLAIN_CALLER(), "new"); }
void *operator new[](Size n, Align a, NoThrow /*tag*/) noexcept { return obtainOrNull(n, a, EXPLAIN_CALLER(), "new[]"); }
void operator delete(void *p) noexcept { release(p, EXPLAIN_CALLER(), "delete"); }
void operator delete[](void *p) noexcept { release(p, EXPLAIN_CALLER(), "delete[]"); }
void operator delete(void *p, Size /*n*/) noexcept { release(p, EXPLAIN_CALLER(), "delete"); }
void operator delete[](void *p, Size /*n*/) noexcept { release(p, EXPLAIN_CALLER(), "delete[]"); }
void operator delete(void *p, Align /*a*/) noexcept { release(p, EXPLAIN_CALLER(), "delete"); }
void operator delete[](void *p, Align /*a*/) noexcept { release(p, EXPLAIN_CALLER(), "delete[]"); }
void operator delete(void *p, Size /*n*/, Align /*a*/) noexcept { release(p, EXPLAIN_CALLER(), "delete"); }
void operator delete[](void *p, Size /*n*/, Align /*a*/) noexcept { release(p, EXPLAIN_CALLER(), "delete[]"); }
void operator delete(void *p, NoThrow /*tag*/) noexcept { release(p, EXPLAIN_CALLER(), "delete"); }
void operator delete[](void *p, NoThrow /*tag*/) noexcept { release(p, EXPLAIN_CALLER(), "delete[]"); }
void operator delete(void *p, Align /*a*/, NoThrow /*tag*/) noexcept { release(p, EXPLAIN_CALLER(), "delete"); }
void operator delete[](void *p, Align /*a*/, NoThrow /*tag*/) noexcept { release(p, EXPLAIN_CALLER(), "delete[]"); }
// clang-format on
