// What a learner's program may do with the standard streams that the
// demonstrations never do, one case a run, named by the argument: buffers
// and ties of its own, stdio beside them, threads writing at once, output
// that fails, and ends that lose a buffer. Built twice, with and without
// the annotator, so that each case shows what the annotation changes:
// nothing of standard output or of the exit status. Apart from the
// threads' start, the heap's traffic is the probe's own, of known sizes.
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

namespace {

void capture()
{
    std::ostringstream captured;
    std::streambuf *const old = std::cout.rdbuf(captured.rdbuf());
    std::cout << "captured\n";
    std::cout.rdbuf(old);
}

void reportAtExit()
{
    std::fputs(std::cout.good() ? "std::cout at exit: good\n" : "std::cout at exit: bad\n", stdout);
}

// Four threads write ten letters at a time, 250 times each, all at once,
// on one line: each write must arrive whole, as it does without the
// annotator.
void threadsWrite()
{
    const int threadCount = 4;
    std::atomic<bool> go{false};
    std::vector<std::thread> writers;
    writers.reserve(threadCount);
    for (int i = 0; i < threadCount; ++i) {
        writers.emplace_back([&] {
            while (!go) {
                std::this_thread::yield();
            }
            for (int n = 0; n < 250; ++n) {
                std::cout << "abcdefghij";
            }
        });
    }
    std::cout << "4 threads write ten letters 250 times each, at once\n";
    go = true;
    for (std::thread &writer : writers) {
        writer.join();
    }
    std::cout << '\n';
}

// Eight threads whose first output, a line each, comes at once: std::cout
// is shared as it is without the annotator, and nothing more.
void threadsFirstOutput()
{
    std::atomic<bool> go{false};
    std::vector<std::thread> writers;
    writers.reserve(8);
    for (int i = 0; i < 8; ++i) {
        writers.emplace_back([&] {
            while (!go) {
                std::this_thread::yield();
            }
            std::cout << "a thread's line\n";
        });
    }
    go = true;
    for (std::thread &writer : writers) {
        writer.join();
    }
}

// std::cerr given a buffer of the program's own for a while: what the
// program writes there is its own, with no annotation in it.
void captureErrors()
{
    std::ostringstream log;
    std::streambuf *const old = std::cerr.rdbuf(log.rdbuf());
    std::cout << "std::cerr captured\n";
    std::cerr << "a message of the program's";
    std::cout << "the log holds: " << log.str() << '\n';
    std::cerr.rdbuf(old);
}

// Untied, and given a buffer of the program's own, before its first output:
// nothing can be annotated, and the annotator says so at exit.
void untieAndCapture()
{
    static std::ostringstream captured;
    std::cout.tie(nullptr);
    std::cout.rdbuf(captured.rdbuf());
    std::cout << "captured for good\n";
    std::fputs(captured.str().c_str(), stdout);
}

// Holds what it is given until it is flushed, or full, and then writes it
// through the C library's stream, flushed, as a library's own buffer does.
class Held final : public std::streambuf {
public:
    explicit Held(std::FILE *file) : file_(file) { startOver(); }

protected:
    int_type overflow(int_type ch) override
    {
        if (sync() != 0) {
            return traits_type::eof();
        }
        return sputc(traits_type::to_char_type(ch));
    }

    int sync() override
    {
        const auto size = static_cast<std::size_t>(pptr() - pbase());
        const bool written =
            std::fwrite(pbase(), 1, size, file_) == size && std::fflush(file_) == 0;
        startOver();
        return written ? 0 : -1;
    }

private:
    void startOver() { setp(room_.data(), room_.data() + room_.size()); }

    std::array<char, 256> room_{};
    std::FILE *file_;
};

// std::cout and std::cerr given buffers of the program's own after the
// first output, as GNU's library does at sync_with_stdio(false): the
// buffers are never destroyed, so that std::cout may keep one to the end.
void rebufferLate(bool untie)
{
    alignas(Held) static unsigned char outputRoom[sizeof(Held)];
    alignas(Held) static unsigned char errorsRoom[sizeof(Held)];
    std::cout << "first\n";
    if (untie) {
        std::cout.tie(nullptr);
    }
    std::cerr.rdbuf(new (errorsRoom) Held(stderr));
    std::cout.rdbuf(new (outputRoom) Held(stdout));
}

// Gives std::cout and std::cerr a log of the program's, on the heap, writes
// a line to each, gives them back their buffers and destroys the log, then
// does the same with a second log: the log's lines are written after.
void logBoth()
{
    for (const char *which : {"the first", "the second"}) {
        auto log = std::make_unique<std::stringbuf>();
        std::streambuf *const output = std::cout.rdbuf(log.get());
        std::streambuf *const errors = std::cerr.rdbuf(log.get());
        std::cout << "to " << which << " log\n";
        std::cerr << "an error to " << which << " log\n";
        std::cout.rdbuf(output);
        std::cerr.rdbuf(errors);
        std::cout << log->str();
    }
    std::cout << "end\n";
}

// Writes each character to a stream's buffer and to a log.
class Tee final : public std::streambuf {
public:
    Tee(std::streambuf *stream, std::streambuf &log) : one_(stream), other_(&log) {}

protected:
    int_type overflow(int_type ch) override
    {
        const char c = traits_type::to_char_type(ch);
        const bool both = !traits_type::eq_int_type(one_->sputc(c), traits_type::eof()) &&
                          !traits_type::eq_int_type(other_->sputc(c), traits_type::eof());
        return both ? ch : traits_type::eof();
    }

    int sync() override { return one_->pubsync() == 0 && other_->pubsync() == 0 ? 0 : -1; }

private:
    std::streambuf *one_;
    std::streambuf *other_;
};

// std::cout and std::cerr each write to their own buffer and to a log.
void teeBoth()
{
    std::stringbuf log;
    Tee output(std::cout.rdbuf(), log);
    Tee errors(std::cerr.rdbuf(), log);
    std::streambuf *const outputWas = std::cout.rdbuf(&output);
    std::streambuf *const errorsWas = std::cerr.rdbuf(&errors);
    std::cout << "a line to standard output and the log" << std::endl;
    std::cout.rdbuf(outputWas);
    std::cerr.rdbuf(errorsWas);
    std::cout << "the log holds:\n" << log.str();
}

int noCase(const std::string &name)
{
    std::cerr << "no case '" << name << "'\n";
    return 2;
}

// The cases that a standard output which takes nothing fails.
int writeErrorCase(const std::string &name)
{
    if (name == "lines-full" || name == "lines-full-throwing") {
        // The stream fails before the end, as its buffer's room runs out.
        if (name == "lines-full-throwing") {
            std::cout.exceptions(std::ios::badbit);
        }
        for (int i = 0; i < 1000; ++i) {
            std::cout << "a line of the thousand\n";
        }
        return std::cout ? 0 : 1;
    }
    if (name == "long-line-full") {
        for (int i = 0; i < 10000; ++i) {
            std::cout.put('x');
        }
        std::cout.put('\n');
        return std::cout ? 0 : 1;
    }
    if (name == "line-checked") {
        std::cout << "a line, not flushed\n";
        const bool good = std::cout.good();
        std::fputs(good ? "std::cout after a line: good\n" : "std::cout after a line: bad\n",
                   stderr);
        return good ? 0 : 1;
    }
    return noCase(name);
}

// The cases of std::cout's own settings, buffers and ends.
int streamCase(const std::string &name)
{
    if (name == "tie-shown") {
        std::cout << (std::cout.tie() == nullptr ? "std::cout tied to nothing\n"
                                                 : "std::cout tied\n");
    } else if (name == "abort") {
        std::cout << "a line, then abort\n";
        std::abort();
    } else if (name == "unjoined") {
        std::cout << "a line, then a thread never joined\n";
        const std::thread unjoined([] {});
    } else if (name == "printf-unsynchronised" || name == "printf-unflushed") {
        std::ios::sync_with_stdio(false);
        std::cout << "1\n";
        std::printf("2\n");
        if (name == "printf-unsynchronised") {
            std::fflush(stdout);
        }
        std::cout << "3\n";
    } else if (name == "tellp") {
        std::cout << "hello\n";
        // After "hello" and its line end, one character or two.
        const std::streamoff at = std::cout.tellp();
        std::cout << (at == 6 || at == 7 ? "tellp: after the first line\n" : "tellp: elsewhere\n");
    } else if (name == "seekp") {
        // Where standard output cannot be sent elsewhere (LLVM's library),
        // the stream fails, and writes on from where it is.
        std::cout << "XXXXX line\n";
        std::cout.seekp(0);
        std::cout.clear();
        std::cout << "hello";
        std::cout.seekp(0, std::ios::end);
        std::cout.clear();
        std::cout << "last line\n";
    } else if (name == "sync-late") {
        std::cout << "synchronised with stdio\n";
        std::ios::sync_with_stdio(false);
        void *block = ::operator new(24);
        std::cout << "not any more, 24 bytes taken\n";
        ::operator delete(block);
        std::cout << "and freed\n";
    } else if (name == "rebuffered-late" || name == "untied-late") {
        rebufferLate(name == "untied-late");
        void *block = ::operator new(24);
        std::cout << "24 bytes taken\n";
        ::operator delete(block);
        std::cout << "and freed\n";
    } else if (name == "late-no-newline") {
        // Run with both streams in one file: the last line leaves its
        // buffer before its annotation.
        rebufferLate(false);
        std::cout << "the last line, with no line end";
    } else if (name == "log-both") {
        logBoth();
    } else if (name == "tee-both") {
        teeBoth();
    } else if (name == "sync-silent") {
        std::ios::sync_with_stdio(false);
        std::fputs("written through stdio alone\n", stdout);
    } else if (name == "untied-silent") {
        std::cout.tie(nullptr);
        std::fputs("written through stdio alone\n", stdout);
    } else if (name == "stderr-buffered") {
        // Run with both streams in one file: each annotation still follows
        // its line.
        static char buffer[BUFSIZ];
        std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
        std::cout << "a line\n";
        std::cout << "another line\n";
    } else {
        return writeErrorCase(name);
    }
    return 0;
}

} // namespace

// The lines-full-throwing case lets std::cout's exception out of main on
// purpose, as the plain build does.
int main(int argc, char **argv) // NOLINT(bugprone-exception-escape)
{
    const std::string name = argc > 1 ? argv[1] : "";
    if (name == "no-newline") {
        std::cout << "a line\n";
        void *block = ::operator new(24);
        std::cout << "the last line, with no line end";
        ::operator delete(block);
    } else if (name == "tie") {
        std::cout.tie(nullptr);
        void *block = ::operator new(24);
        std::cout << "untied\n";
        ::operator delete(block);
        std::cout << "and freed\n";
    } else if (name == "sync") {
        std::ios::sync_with_stdio(false);
        std::cout << "not synchronised with stdio\n";
        void *block = ::operator new(24);
        std::cout << "24 bytes taken\n";
        ::operator delete(block);
        std::cout << "and freed\n";
    } else if (name == "capture") {
        capture();
        void *block = ::operator new(24);
        std::cout << "after the capture\n";
        ::operator delete(block);
        std::cout << "and freed\n";
    } else if (name == "endl") {
        void *block = ::operator new(24);
        std::cout << "ended by std::endl" << std::endl;
        ::operator delete(block);
        std::cout << "and freed" << std::endl;
    } else if (name == "printf") {
        std::cout << "through std::cout\n";
        void *block = ::operator new(24);
        std::printf("through printf\n");
        std::cout << "through std::cout again\n";
        ::operator delete(block);
    } else if (name == "bad-at-exit") {
        std::atexit(reportAtExit);
        std::cout << "std::cout made bad\n";
        std::cout.setstate(std::ios::badbit);
    } else if (name == "threads-write") {
        threadsWrite();
    } else if (name == "threads-first-output") {
        threadsFirstOutput();
    } else if (name == "cerr-captured") {
        captureErrors();
    } else if (name == "untie-capture") {
        untieAndCapture();
    } else if (name == "check-flush") {
        // Run with a standard output that takes nothing when flushed.
        std::cout << "flushed" << std::endl;
        const bool good = std::cout.good();
        std::fputs(good ? "std::cout after its flush: good\n" : "std::cout after its flush: bad\n",
                   stderr);
        return good ? 0 : 1;
    } else {
        return streamCase(name);
    }
    return 0;
}
