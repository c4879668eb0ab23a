// The stream buffers that watch std::cout's lines (lines.cpp).
#ifndef EXPLAIN_LINES_H
#define EXPLAIN_LINES_H

#include "annotator.h"
#include "record.h"
#include "system.h"

#include <mutex>

#include <ios>
#include <streambuf>

namespace explain {

// Stands between std::cout and a buffer below, which gets every character
// at once and each line as it ends, before its annotation; it is asked
// where the stream stands, and told where to go. Once the annotator has
// closed, it only passes the characters on.
class Lines final : public std::streambuf {
public:
    std::streambuf *below = nullptr;
    // Whether the buffer below writes through the C library's standard
    // output, whose lock a line then takes first.
    bool throughLibrary = false;

protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char *characters, std::streamsize count) override;
    int sync() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir from,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
};

// std::cout's tie, which every output of std::cout flushes first: flushing
// it is how the annotator learns of each output before it is made.
class Watch final : public std::streambuf {
protected:
    int sync() override;
};

// Stands between std::cerr or std::clog and the buffer below, passing every
// character on, and notes whether the program's text there was left
// without a line end after std::cout's last: the annotation at exit then
// starts a line of its own.
class ErrorLines final : public std::streambuf {
public:
    std::streambuf *below = nullptr;

protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char *characters, std::streamsize count) override;
    int sync() override;
};

// With lineLock held: a line end where the program's text on standard
// error was left without one, before the annotator writes there at exit.
void endErrorLine();

// With lineLock held, as the program ends: at exit, the last line's
// annotation, if it was left without a line end (on a line of its own),
// then the one at exit, unless `quiet` (ended from inside a new handler);
// or, where a check stops the program, the line left without a line end
// ended and annotated, and no exit step in the record. The record's end;
// from then on the buffers only pass characters on. Says whether any line
// was written, and the number of the last.
struct LinesClosed {
    bool anyLine;
    std::uint64_t lastLine;
};
enum class Ending { exit, quiet, stopped };
LinesClosed closeLines(Ending ending);

// The C library's lock of standard output, where the line goes through it,
// then lineLock: a program that holds the first (flockfile) while another
// thread writes a line waits for nothing more than without the annotator.
class LineLock {
public:
    explicit LineLock(bool output) : output_(output), line_(lineLock) {}

private:
    struct Output {
        explicit Output(bool taken) : taken_(taken)
        {
            if (taken_) {
                system::lockOutput();
            }
        }
        Output(const Output &) = delete;
        Output &operator=(const Output &) = delete;
        ~Output()
        {
            if (taken_) {
                system::unlockOutput();
            }
        }
        bool taken_;
    };
    Output output_;
    std::lock_guard<std::mutex> line_;
};

// With lineLock held, for a call of a buffer below from outside a line.
class Passing {
public:
    Passing();
    Passing(const Passing &) = delete;
    Passing &operator=(const Passing &) = delete;
    ~Passing();

private:
    bool was_;
};

} // namespace explain

#endif
