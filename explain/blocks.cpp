// Counts what operator new hands out and operator delete takes back: every
// replaceable form, a table of the blocks held, and each block's life in the
// record.
#include "annotator.h"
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
// ready before any constructor runs.
heap::Window heapWindow;
std::uint64_t nextId = 1;
heap::record::Writer record(writeRecord);
bool recording = true;

// The identity of the first block of each window, from window 1, so that a
// block's window is found from its identity, and the table need not keep
// it: a static array first, then one from malloc as lines go on.
constexpr std::size_t firstWindows = 4096;
std::array<std::uint64_t, firstWindows> firstStarts{1};
std::uint64_t *starts = firstStarts.data();
std::size_t startsRoom = firstWindows;

std::uint64_t windowOf(std::uint64_t id)
{
    // The last window whose first identity is not past the block's: most
    // often the window being counted.
    const auto known =
        static_cast<std::size_t>(std::min<std::uint64_t>(heapWindow.number, startsRoom));
    if (id >= starts[known - 1]) {
        return known;
    }
    return static_cast<std::uint64_t>(std::upper_bound(starts, starts + known, id) - starts);
}

// Keeps a block handed out, counts and records it; false where there is
// no room.
bool keep(void *block, std::size_t size, bool aligned)
{
    const std::lock_guard<std::mutex> lock(heapLock);
    if (!keepBlock(block, Kept{size, aligned, nextId})) {
        return false;
    }
    ++nextId;
    heap::add(heapWindow, size, false, heapWindow.number);
    if (recording) {
        record.allocated(size);
    }
    return true;
}

// Forgets a block given back, counts and records it, and says where
// malloc's block starts. A block that is not kept was never handed out, or
// was given back before: it goes to free as it is, which may tell.
void *forget(void *block)
{
    const std::lock_guard<std::mutex> lock(heapLock);
    Kept kept;
    if (!forgetBlock(block, kept)) {
        return block;
    }
    heap::add(heapWindow, kept.size, true, windowOf(kept.id));
    if (recording) {
        record.freed(kept.id);
    }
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
void *obtain(std::size_t size, std::align_val_t alignment)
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
            if (start != nullptr && keep(block, size, extra != 0)) {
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

void release(void *block) noexcept
{
    if (block != nullptr) {
        std::free(forget(block));
    }
}

// As the library's nothrow forms, which catch whatever the new handler
// throws, not only std::bad_alloc.
void *obtainOrNull(std::size_t size, std::align_val_t alignment) noexcept
{
    try {
        return obtain(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

heap::Window endWindow(bool lineBegins)
{
    const std::lock_guard<std::mutex> lock(heapLock);
    const heap::Window ended = heapWindow;
    heapWindow = heap::Window{};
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
        starts[heapWindow.number - 1] = nextId;
    }
    if (recording && lineBegins) {
        record.lineBegan();
    }
    return ended;
}

void recordLineText(const char *text, std::size_t count)
{
    const std::lock_guard<std::mutex> lock(heapLock);
    if (recording) {
        record.lineText(text, count);
        record.flush();
    }
}

void recordExit()
{
    const std::lock_guard<std::mutex> lock(heapLock);
    if (recording) {
        record.exited();
        record.flush();
        recording = false;
    }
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
void *operator new(Size n) { return obtain(n, plain); }
void *operator new[](Size n) { return obtain(n, plain); }
void *operator new(Size n, Align a) { return obtain(n, a); }
void *operator new[](Size n, Align a) { return obtain(n, a); }
void *operator new(Size n, NoThrow /*tag*/) noexcept { return obtainOrNull(n, plain); }
void *operator new[](Size n, NoThrow /*tag*/) noexcept { return obtainOrNull(n, plain); }
void *operator new(Size n, Align a, NoThrow /*tag*/) noexcept { return obtainOrNull(n, a); }
void *operator new[](Size n, Align a, NoThrow /*tag*/) noexcept { return obtainOrNull(n, a); }
void operator delete(void *p) noexcept { release(p); }
void operator delete[](void *p) noexcept { release(p); }
void operator delete(void *p, Size /*n*/) noexcept { release(p); }
void operator delete[](void *p, Size /*n*/) noexcept { release(p); }
void operator delete(void *p, Align /*a*/) noexcept { release(p); }
void operator delete[](void *p, Align /*a*/) noexcept { release(p); }
void operator delete(void *p, Size /*n*/, Align /*a*/) noexcept { release(p); }
void operator delete[](void *p, Size /*n*/, Align /*a*/) noexcept { release(p); }
void operator delete(void *p, NoThrow /*tag*/) noexcept { release(p); }
void operator delete[](void *p, NoThrow /*tag*/) noexcept { release(p); }
void operator delete(void *p, Align /*a*/, NoThrow /*tag*/) noexcept { release(p); }
void operator delete[](void *p, Align /*a*/, NoThrow /*tag*/) noexcept { release(p); }
// clang-format on
