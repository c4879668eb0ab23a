// Starts and ends the annotator: under every line of std::cout, what the
// heap saw since the line before began; at exit, after every static object
// is destroyed, what came after.
#include "annotator.h"
#include "lines.h"
#include "system.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <ostream>

namespace explain {

namespace {

// The annotator's own descriptors, taken at start, so that the text never
// lands in a file of the program's, whatever it does with standard error.
system::Own errorOut;
system::Own recordOut;

void say(const char *text, std::size_t count)
{
    system::writeAll(errorOut, text, count);
}

template <std::size_t N> void say(const char (&text)[N])
{
    say(text, N - 1);
}

// Gives a stream the buffer below the annotator's that it writes to, as it
// was, error state and all; a stream that throws on that state throws
// after the state is set, and nothing here may throw.
void giveBack(std::ostream &stream, std::streambuf &ours, std::streambuf *below) noexcept
{
    try {
        if (stream.rdbuf() == &ours) {
            const std::ios_base::iostate state = stream.rdstate();
            stream.rdbuf(below);
            stream.clear(state);
        }
    } catch (...) {
        // The stream has its buffer and its state back; that it throws on
        // that state is the program's to see, not the exit step's.
        return;
    }
}

// What the program can still reach after the annotator is done: std::cout
// may keep a buffer of it, and another stream be given one. It is never
// destroyed.
struct Parts {
    Lines first;
    Lines later;
    ErrorLines errors;
    ErrorLines log;
    Watch watch;
    std::ostream tie{&watch};
};

// std::cout gets a buffer of the annotator's over its own, and a second
// one over the library's if the library gives the streams new buffers
// (GNU's sync_with_stdio(false)). Made after the platform layer's static
// and before the program's, so that its end comes after theirs.
class Annotator {
public:
    Annotator();
    Annotator(const Annotator &) = delete;
    Annotator &operator=(const Annotator &) = delete;
    ~Annotator();

    void notice();

private:
    static void lockBoth();
    static void unlockBoth();
    static void childUnlockBoth();
    void untie() noexcept;
    [[nodiscard]] bool libraryBuffered() const;

    std::ios_base::Init streams_;
    alignas(Parts) unsigned char room_[sizeof(Parts)]{};
    Parts &parts_;
    std::ostream *previousTie_;
    std::atomic<bool> started_{false};
};

Annotator::Annotator() : parts_(*new (room_) Parts), previousTie_(std::cout.tie(&parts_.tie))
{
    errorOut = system::duplicateError();
    startChecks();
    // The record is this process's: a program it starts, explained too,
    // must not make the file anew.
    const char *recordPath = std::getenv("HEAP_RECORD");
    if (recordPath != nullptr && *recordPath != '\0') {
        recordOut = system::createFile(recordPath);
        system::forget("HEAP_RECORD");
    }
    if (recordOut.number >= 0) {
        writeRecord(heap::record::header, sizeof heap::record::header - 1);
        writeRecord("\n", 1);
    } else {
        stopRecording();
    }
    parts_.first.below = std::cout.rdbuf(&parts_.first);
    parts_.first.throughLibrary = true;
    parts_.errors.below = std::cerr.rdbuf(&parts_.errors);
    parts_.log.below = std::clog.rdbuf(&parts_.log);
    // A fork's child has one thread, the one that forked: a lock that
    // another held at the fork would stay held in the child, whose next
    // block or line would wait for ever. The fork waits for both, and each
    // process gives them back.
    system::onFork(lockBoth, unlockBoth, childUnlockBoth);
}

void Annotator::notice()
{
    started_ = true;
    const std::lock_guard<std::mutex> lock(lineLock);
    if (parts_.later.below == nullptr && libraryBuffered()) {
        const std::ios_base::iostate state = std::cout.rdstate();
        parts_.later.below = std::cout.rdbuf(&parts_.later);
        std::cout.clear(state);
    }
}

// The exit step: the last line's annotation and the one at exit, unless
// the program ended from inside a new handler; then std::cout gets back
// the tie and the buffer it had. The buffers pass on what comes later.
Annotator::~Annotator()
{
    Lines &current = std::cout.rdbuf() == &parts_.later ? parts_.later : parts_.first;
    // cppcheck-suppress unreadVariable ; held to the end of the scope
    const LineLock lock{current.throughLibrary};
    // Untied, and given another buffer before its first output (as by
    // sync_with_stdio(false) and tie(nullptr) with GNU's library),
    // std::cout never reached the annotator: that is said, not left for a
    // run without annotations to show.
    if (!started_ && std::cout.tie() != &parts_.tie && std::cout.rdbuf() != &parts_.first) {
        endErrorLine();
        char text[160];
        const int length = std::snprintf(text, sizeof text,
                                         "%snothing annotated: std::cout was untied and given "
                                         "another buffer before its first output\n",
                                         heap::exitLabel);
        say(text, static_cast<std::size_t>(length));
    } else if (current.below != nullptr) {
        const Passing down;
        current.below->pubsync();
    }
    const LinesClosed closed = closeLines(handlersRunning > 0 ? Ending::quiet : Ending::exit);
    // Untied, and given another buffer after the first output, std::cout
    // left the annotator at the next line.
    if (closed.anyLine && parts_.later.below == nullptr && libraryBuffered()) {
        char text[160];
        const int length =
            std::snprintf(text, sizeof text,
                          "%sfrom line %llu on, lines were not annotated: "
                          "std::cout was untied and given another buffer\n",
                          heap::exitLabel, static_cast<unsigned long long>(closed.lastLine) + 1);
        say(text, static_cast<std::size_t>(length));
    }
    untie();
    giveBack(std::cout, parts_.later, parts_.later.below);
    giveBack(std::cout, parts_.first, parts_.first.below);
    giveBack(std::clog, parts_.log, parts_.log.below);
    giveBack(std::cerr, parts_.errors, parts_.errors.below);
}

// Both at once, whatever order the threads that hold one take the other
// in: a line takes heapLock under lineLock. The record is written out
// before the fork, so that the child has none of it to write again.
void Annotator::lockBoth()
{
    std::lock(lineLock, heapLock);
    flushRecord();
}

void Annotator::unlockBoth()
{
    heapLock.unlock();
    lineLock.unlock();
}

// The child's blocks are its own, and the parent's record is no place for
// them.
void Annotator::childUnlockBoth()
{
    stopRecordingInChild();
    system::closeDescriptor(recordOut);
    unlockBoth();
}

// Given back the tie it had, unless the program has tied it to another
// stream since.
void Annotator::untie() noexcept
{
    if (std::cout.tie() == &parts_.tie) {
        std::cout.tie(previousTie_);
    }
}

bool Annotator::libraryBuffered() const
{
    return std::cout.rdbuf() != &parts_.first && std::cout.rdbuf() != &parts_.later &&
           std::cerr.rdbuf() != &parts_.errors;
}

// After the platform layer's (101, or lib), before the program's: MSVC
// runs the sections .CRT$XC* in the order of their names.
#if defined(_MSC_VER)
#pragma warning(disable : 4075)
#pragma section(".CRT$XCL1", read)
#pragma init_seg(".CRT$XCL1")
Annotator annotator;
#else
Annotator annotator __attribute__((init_priority(102)));
#endif

} // namespace

void annotate(bool atExit, const heap::Window &window)
{
    char text[heap::annotationRoom];
    const heap::Names names{
        [](const void * /*context*/, heap::Origin origin) { return namedPlace(origin); }, nullptr};
    say(text, heap::format(text, atExit, window, names));
}

void annotateBreak()
{
    say("\n");
}

void writeText(const char *text, std::size_t count)
{
    say(text, count);
}

void notice()
{
    annotator.notice();
}

void writeRecord(const char *bytes, std::size_t count)
{
    system::writeAll(recordOut, bytes, count);
}

} // namespace explain
