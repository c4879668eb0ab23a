// Counts what operator new hands out and operator delete takes back, and
// writes on standard error, under every line of standard output, what the
// heap saw between the first character of the line before (or the start)
// and the line's own first one, in all and block by block: the programs
// write each step's heading after the step. What the last line's printing
// and main's end free follows it, at exit. Counting starts with the
// process, so a static object's storage, taken before main, counts under
// the first line.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <new>
#include <ostream>
#include <streambuf>
#if defined(__unix__) || defined(__APPLE__)
#include <pthread.h>
#endif

namespace {

// Blocks allocated, bytes allocated, blocks freed, bytes freed: the order
// the annotations give them in.
using Counts = std::array<std::size_t, 4>;

// A block allocated or freed: its size, and the window it was allocated in.
struct Block {
    std::size_t bytes;
    std::size_t window;
    bool freed;
};

// What the heap saw in one window, from one line's start to the next's (the
// first from the start of the process, the last until exit): its counts,
// and its first blocks in the order the heap saw them; a line with many
// says only how many more. Windows are numbered from 1, as the lines they
// stand under.
constexpr std::size_t listed = 12;
struct Window {
    std::size_t number;
    Counts counts;
    std::array<Block, listed> blocks;
};

// Threads allocate at once, so a lock keeps the window in step; both are
// ready before any constructor runs.
std::mutex heapLock;
Window heap{1, {}, {}};

// Counts, with heapLock held, a block of that many bytes allocated, or
// freed when it was allocated in window `from`: the window it was
// allocated in.
std::size_t count(std::size_t bytes, bool freed, std::size_t from = 0)
{
    const std::size_t window = freed ? from : heap.number;
    const std::size_t kind = freed ? 2 : 0;
    const std::size_t seen = heap.counts[0] + heap.counts[2];
    if (seen < listed) {
        heap.blocks[seen] = Block{bytes, window, freed};
    }
    ++heap.counts[kind];
    heap.counts[kind + 1] += bytes;
    return window;
}

// What the annotator keeps of each block it has handed out: its size, since
// a delete need not be told it, where malloc's block starts, which aligning
// may have moved, and the window it was allocated in. Kept beside the
// blocks, not in front of each, so that the pointer a program keeps is the
// start of malloc's block, as without the annotator: a leak checker then
// tells a block still held from one lost as it would without it. A
// block's address is kept inverted, so that the table holds no pointer to
// it, and one that the program has lost stays lost; malloc's block starts
// `before` bytes before it. An empty slot's key is 0.
struct Kept {
    std::uintptr_t key;
    std::size_t before;
    std::size_t size;
    std::size_t window;
};

// An open-addressing table, found by linear probing, at most half full,
// whose size is a power of two: first a static one, then, for more blocks
// held at once, one from malloc, given back when no block is held.
constexpr std::size_t firstSlots = 4096;
std::array<Kept, firstSlots> firstTable{};
Kept *table = firstTable.data();
std::size_t slots = firstSlots;
std::size_t held = 0;

std::uintptr_t keyOf(const void *block)
{
    return ~reinterpret_cast<std::uintptr_t>(block);
}

// Where a key's probing starts, before the table's size masks it: the
// address's bits, past those that alignment fixes, multiplied and folded,
// so that blocks far apart, as large ones are, spread as near ones do. The
// multiplier is the golden ratio's fraction in as many bits as a size has.
constexpr auto golden =
    static_cast<std::size_t>(0x9E3779B97F4A7C15ULL >> (64U - (sizeof(std::size_t) * 8U)));
std::size_t spread(std::uintptr_t key)
{
    std::size_t mixed = static_cast<std::size_t>(key >> 4U) * golden;
    return mixed ^ (mixed >> (sizeof mixed * 4));
}

void place(Kept *into, std::size_t size, const Kept &kept)
{
    std::size_t slot = spread(kept.key) & (size - 1);
    while (into[slot].key != 0) {
        slot = (slot + 1) & (size - 1);
    }
    into[slot] = kept;
}

// With heapLock held: room for one more block, or false where there is no
// storage for a larger table.
bool roomForOne()
{
    if ((held + 1) * 2 <= slots) {
        return true;
    }
    const std::size_t larger = slots * 2;
    auto *grown = static_cast<Kept *>(std::calloc(larger, sizeof(Kept)));
    if (grown == nullptr) {
        return false;
    }
    for (std::size_t slot = 0; slot < slots; ++slot) {
        if (table[slot].key != 0) {
            place(grown, larger, table[slot]);
        }
    }
    if (table != firstTable.data()) {
        std::free(table);
    }
    table = grown;
    slots = larger;
    return true;
}

// Keeps a block handed out, and counts it; false where there is no room.
bool keep(void *block, void *start, std::size_t size)
{
    const std::lock_guard<std::mutex> lock(heapLock);
    if (!roomForOne()) {
        return false;
    }
    const auto before =
        static_cast<std::size_t>(static_cast<char *>(block) - static_cast<char *>(start));
    place(table, slots, Kept{keyOf(block), before, size, count(size, false)});
    ++held;
    return true;
}

// Forgets a block given back, counts it, and says where malloc's block
// starts. A block that is not kept was never handed out, or was given back
// before: it goes to free as it is, which may tell.
void *forget(void *block)
{
    const std::lock_guard<std::mutex> lock(heapLock);
    const std::uintptr_t key = keyOf(block);
    std::size_t slot = spread(key) & (slots - 1);
    while (table[slot].key != key) {
        if (table[slot].key == 0) {
            return block;
        }
        slot = (slot + 1) & (slots - 1);
    }
    const Kept kept = table[slot];
    count(kept.size, true, kept.window);
    // Each later block of the run that could have been placed here moves
    // up, so that probing finds it.
    for (std::size_t next = (slot + 1) & (slots - 1); table[next].key != 0;
         next = (next + 1) & (slots - 1)) {
        const std::size_t wanted = spread(table[next].key) & (slots - 1);
        const bool between =
            slot <= next ? slot < wanted && wanted <= next : slot < wanted || wanted <= next;
        if (!between) {
            table[slot] = table[next];
            slot = next;
        }
    }
    table[slot] = Kept{};
    if (--held == 0 && table != firstTable.data()) {
        std::free(table);
        table = firstTable.data();
        slots = firstSlots;
        firstTable.fill(Kept{});
    }
    return static_cast<char *>(block) - kept.before;
}

// The window that ends here, as a new one starts.
Window endWindow()
{
    const std::lock_guard<std::mutex> lock(heapLock);
    const Window ended = heap;
    heap = Window{ended.number + 1, {}, {}};
    return ended;
}

// Above 0 while a new handler runs: a program that ends from inside one,
// as the platform layer's does on exhausted storage, ends in the middle of
// a step, with its last word said.
std::atomic<int> handlersRunning{0};

struct HandlerRunning {
    HandlerRunning() { ++handlersRunning; }
    HandlerRunning(const HandlerRunning &) = delete;
    HandlerRunning &operator=(const HandlerRunning &) = delete;
    ~HandlerRunning() { --handlersRunning; }
};

// As the library's operator new: storage, or else the new handler's turn,
// again until it gives up, or std::bad_alloc when there is no handler. The
// storage is malloc's block itself where malloc aligns it as asked, and
// otherwise within one larger by the alignment. A size that, with the room
// to align, is past PTRDIFF_MAX is storage there is none of, and malloc is
// not asked: no object is larger than a difference of pointers into it can
// span, the C library's malloc refuses it, and the address sanitizer's
// ends the program at the request where it is to answer null.
void *obtain(std::size_t size, std::align_val_t alignment)
{
    constexpr auto largest = static_cast<std::size_t>(PTRDIFF_MAX);
    const auto align = static_cast<std::size_t>(alignment);
    const std::size_t extra = align <= alignof(std::max_align_t) ? 0 : align;
    for (;;) {
        if (extra <= largest && size <= largest - extra) {
            std::size_t space = size + extra;
            void *start = std::malloc(space == 0 ? 1 : space);
            void *block = start;
            if (start != nullptr && extra != 0) {
                block = std::align(align, size, block, space);
            }
            if (start != nullptr && keep(block, start, size)) {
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

void *obtainOrNull(std::size_t size, std::align_val_t alignment) noexcept
{
    try {
        return obtain(size, alignment);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

const std::align_val_t plain{__STDCPP_DEFAULT_NEW_ALIGNMENT__};
using Size = std::size_t;
using Align = std::align_val_t;
using NoThrow = const std::nothrow_t &;

} // namespace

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

namespace {

// Straight to the C library's standard error, whatever buffer std::cerr has
// (a program may give it one of its own, and destroy it) and without
// flushing std::cout, as std::cerr's operator<< would. Three columns for
// blocks and five for bytes; "1 block " keeps them. Then the blocks: +N
// allocated, -N freed, -N@L freed that was allocated under line L.
void annotate(const char *label, const Window &window)
{
    using ull = unsigned long long;
    std::array<ull, 4> change{};
    std::array<const char *, 4> plural{};
    for (std::size_t i = 0; i < change.size(); ++i) {
        change[i] = window.counts[i];
        plural[i] = change[i] == 1 ? " " : "s";
    }
    // Room for every block listed at its longest.
    char text[160 + (listed * 48)];
    std::size_t length = 0;
    const auto add = [&length](int written) {
        if (written > 0) {
            length = std::min(length + static_cast<std::size_t>(written), sizeof text - 1);
        }
    };
    if (window.counts == Counts{}) {
        add(std::snprintf(text, sizeof text, "%suntouched\n", label));
    } else {
        add(std::snprintf(text, sizeof text,
                          "%sallocated %3llu block%s %5llu byte%s   freed %3llu block%s %5llu "
                          "byte%s  ",
                          label, change[0], plural[0], change[1], plural[1], change[2], plural[2],
                          change[3], plural[3]));
        const std::size_t seen = window.counts[0] + window.counts[2];
        for (std::size_t i = 0; i < std::min(seen, listed); ++i) {
            const Block &block = window.blocks[i];
            add(std::snprintf(text + length, sizeof text - length, " %c%llu",
                              block.freed ? '-' : '+', static_cast<ull>(block.bytes)));
            if (block.freed && block.window != window.number) {
                add(std::snprintf(text + length, sizeof text - length, "@%llu",
                                  static_cast<ull>(block.window)));
            }
        }
        if (seen > listed) {
            add(std::snprintf(text + length, sizeof text - length, " and %llu more",
                              static_cast<ull>(seen - listed)));
        }
        add(std::snprintf(text + length, sizeof text - length, "\n"));
    }
    std::fwrite(text, 1, length, stderr);
    std::fflush(stderr);
}

void notice();

// The lines std::cout writes, from whichever buffer of the annotator's they
// pass through: the last character written, and the window that ended when
// the line started, which its annotation gives. Threads may write at once:
// the lock keeps each write's characters together, as the library's own
// buffers do, and the line's window in step.
std::mutex lineLock;
std::char_traits<char>::int_type last = std::char_traits<char>::eof();
Window line{};
bool closed = false;

// Set while a thread hands characters to a buffer below the annotator's: a
// buffer of the program's that writes into the annotator's own (a tee of
// std::cout's first buffer) reaches it again, with lineLock held, and its
// characters pass straight on, the line being the outer one's.
thread_local bool passing = false;

class Passing {
public:
    Passing() : was_(passing) { passing = true; }
    Passing(const Passing &) = delete;
    Passing &operator=(const Passing &) = delete;
    ~Passing() { passing = was_; }

private:
    bool was_;
};

// Stands between std::cout and a buffer below, which gets every character
// at once and each line as it ends, before its annotation; it is asked
// where the stream stands, and told where to go. Once the annotator has
// closed, it only passes the characters on.
class Lines final : public std::streambuf {
public:
    std::streambuf *below = nullptr;

protected:
    // Called by sputc, with a character: this buffer has no room of its own.
    int_type overflow(int_type ch) override
    {
        if (passing) {
            return below->sputc(traits_type::to_char_type(ch));
        }
        notice();
        const std::lock_guard<std::mutex> lock(lineLock);
        return put(*below, traits_type::to_char_type(ch));
    }

    std::streamsize xsputn(const char *text, std::streamsize count) override
    {
        if (passing) {
            return below->sputn(text, count);
        }
        notice();
        const std::lock_guard<std::mutex> lock(lineLock);
        std::streamsize written = 0;
        while (written < count &&
               !traits_type::eq_int_type(put(*below, text[written]), traits_type::eof())) {
            ++written;
        }
        return written;
    }

    int sync() override
    {
        const Down down;
        return below->pubsync();
    }

    pos_type seekoff(off_type offset, std::ios_base::seekdir from,
                     std::ios_base::openmode which) override
    {
        const Down down;
        return below->pubseekoff(offset, from, which);
    }

    pos_type seekpos(pos_type position, std::ios_base::openmode which) override
    {
        const Down down;
        return below->pubseekpos(position, which);
    }

private:
    // For a call of the buffer below: lineLock, unless this thread holds it
    // already, passing characters on, and the mark that it passes them.
    class Down {
    public:
        Down()
            : lock_(passing ? std::unique_lock<std::mutex>()
                            : std::unique_lock<std::mutex>(lineLock))
        {
        }

    private:
        std::unique_lock<std::mutex> lock_;
        Passing down_;
    };

    // One character, to the buffer below, with lineLock held: the line's
    // state is the annotator's, whichever buffer of its own it passes
    // through. A line that the buffer below fails to take when it ends
    // fails here, where the stream sees it: at that line, no later than the
    // buffer's own room would have run out without the annotator.
    [[nodiscard]] static int_type put(std::streambuf &to, char ch)
    {
        const Passing down;
        if (closed) {
            return to.sputc(ch);
        }
        // After a newline, or before the first character, a line starts,
        // once its first character is taken.
        const int_type written = to.sputc(ch);
        if (traits_type::eq_int_type(written, traits_type::eof())) {
            return written;
        }
        if (last == '\n' || last == traits_type::eof()) {
            line = endWindow();
        }
        last = written;
        if (ch != '\n') {
            return written;
        }
        const bool flushed = to.pubsync() != -1;
        annotate("[heap]    ", line);
        return flushed ? written : traits_type::eof();
    }
};

// std::cout's tie, which every output of std::cout flushes first: flushing
// it is how the annotator learns of each output before it is made.
class Watch final : public std::streambuf {
protected:
    int sync() override
    {
        notice();
        return 0;
    }
};

// Gives std::cout the buffer below the annotator's that it writes to, as it
// was, error state and all.
void giveBack(Lines &lines)
{
    if (std::cout.rdbuf() == &lines) {
        const std::ios_base::iostate state = std::cout.rdstate();
        std::cout.rdbuf(lines.below);
        std::cout.clear(state);
    }
}

// Two buffers: one that std::cout gets at once, over the buffer it has, and
// one that takes its place at an output of std::cout if by then the
// standard streams were given buffers of their own, std::cerr's too: by a
// static object constructed after the annotator (the platform layer's,
// where the system constructs it later), or by the library (GNU's
// sync_with_stdio(false), before the first output or after it), the first
// time only. A buffer that the program gives std::cout alone, to capture
// its text, is not annotated. From the start to the end std::cout is tied
// to a stream of the annotator's, which every output flushes first: so the
// first, in main, finds every static object in place, and the exit step
// registered then runs before any of them is destroyed. The tie is set
// here, before any thread can read it, and given back at exit.
class Annotator {
public:
    Annotator() : previousTie_(std::cout.tie(&tie_)), errors_(std::cerr.rdbuf())
    {
        first_.below = std::cout.rdbuf(&first_);
#if defined(__unix__) || defined(__APPLE__)
        // A fork's child has one thread, the one that forked: a lock that
        // another held at the fork would stay held in the child, whose next
        // block or line would wait for ever. The fork waits for both, and
        // each process gives them back.
        pthread_atfork(lockBoth, unlockBoth, unlockBoth);
#endif
    }
    Annotator(const Annotator &) = delete;
    Annotator &operator=(const Annotator &) = delete;
    // std::cout outlives the annotator: with no output there was no exit
    // step, and a static object destroyed before the annotator may have
    // given std::cout back the first buffer since.
    ~Annotator()
    {
        // Untied, and given another buffer, before its first output (as by
        // sync_with_stdio(false) and tie(nullptr) with GNU's library),
        // std::cout never reached the annotator: that is said, not left for
        // a run without annotations to show.
        if (!started_ && std::cout.tie() != &tie_ && std::cout.rdbuf() != &first_) {
            std::fputs("[at exit] nothing annotated: std::cout was untied and given another "
                       "buffer before its first output\n",
                       stderr);
        }
        untie();
        giveBack(first_);
    }

    // At each output of std::cout, through the tie, or through the first
    // buffer once the program has untied it.
    void notice()
    {
        if (!started_.exchange(true) && std::atexit(finishAnnotating) != 0) {
            return;
        }
        const std::lock_guard<std::mutex> lock(lineLock);
        if (!closed && later_.below == nullptr && libraryBuffered()) {
            const std::ios_base::iostate state = std::cout.rdstate();
            later_.below = std::cout.rdbuf(&later_);
            std::cout.clear(state);
        }
    }

    // At exit, after main's objects are destroyed, before any static
    // object is: the last line's annotation, if it was left without a line
    // end (on a line of its own), and the one at exit, unless the program
    // ended from inside a new handler; then std::cout gets back the tie and
    // the buffer it had, so that a static object destroyed later finds it
    // as the plain build leaves it, whichever of the two the system
    // constructed first. The first buffer passes on what comes later: it is
    // std::cout's own, and will be std::cout's again if a static object
    // constructed later gives it back.
    void close()
    {
        const std::lock_guard<std::mutex> lock(lineLock);
        const Window atExit = endWindow();
        // The buffer std::cout writes to, if it is still the annotator's:
        // one that the program gave it and has given back may be gone.
        {
            const Passing down;
            (std::cout.rdbuf() == &later_ ? later_ : first_).below->pubsync();
        }
        if (handlersRunning == 0 && last != traits::eof()) {
            if (last != '\n') {
                annotate("\n[heap]    ", line);
            }
            annotate("[at exit] ", atExit);
        }
        // Untied, and given another buffer after the first output, std::cout
        // left the annotator at the next line.
        if (later_.below == nullptr && libraryBuffered()) {
            std::fprintf(stderr,
                         "[at exit] from line %llu on, lines were not annotated: std::cout was "
                         "untied and given another buffer\n",
                         static_cast<unsigned long long>(line.number) + 1);
        }
        closed = true;
        untie();
        giveBack(later_);
        giveBack(first_);
    }

private:
    using traits = std::char_traits<char>;
    static void finishAnnotating();

    // Both at once, whatever order the threads that hold one take the
    // other in: a line takes heapLock under lineLock.
    static void lockBoth()
    {
        std::lock(lineLock, heapLock);
    }

    static void unlockBoth()
    {
        heapLock.unlock();
        lineLock.unlock();
    }

    // Given back the tie it had, unless the program has tied it to another
    // stream since.
    void untie()
    {
        if (std::cout.tie() == &tie_) {
            std::cout.tie(previousTie_);
        }
    }

    bool libraryBuffered() const
    {
        return std::cout.rdbuf() != &first_ && std::cout.rdbuf() != &later_ &&
               std::cerr.rdbuf() != errors_;
    }

    Lines first_;
    Lines later_;
    Watch watch_;
    std::ostream tie_{&watch_};
    std::ostream *previousTie_;
    std::streambuf *errors_;
    std::atomic<bool> started_{false};
};

Annotator annotator;

void Annotator::finishAnnotating()
{
    annotator.close();
}

void notice()
{
    annotator.notice();
}

} // namespace
