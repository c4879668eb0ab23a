// Makes sure that what a program wrote to standard output arrived, and says
// so when it did not.
//
// std::cout writes through a buffer of this file's own straight to
// descriptor 1, and std::cerr through one to descriptor 2. A buffer keeps
// the reason of its first failed write. At normal termination the check
// drains both buffers, flushes the C library's standard output, and closes
// a duplicate of descriptor 1 made at start: some file systems report a
// lost write only when a file is closed. If any of that failed, standard
// error gets "write error", with the reason of the first failure where the
// system gave one, and the process ends with status 1, so that lost output
// never passes for success.
//
// What this changes in a program's standard C++ behaviour:
// - std::cout no longer writes through the C library's stdout: text written
//   with both printf and std::cout comes out in the wrong order, and a
//   terminal gets std::cout's text only when it is flushed or the program
//   ends normally, not line by line.
// - The check covers text written through the two buffers and through
//   stdout; a stream that the program gives another buffer, or unties
//   from stdio with sync_with_stdio(false), is not checked.
// - A write that takes nothing counts as failed, and is not retried. The C
//   library retries one without end, so text written through its streams,
//   std::clog's included, can still hang the program; the programs write
//   through std::cout and std::cerr alone.
// - When no descriptor is free for the duplicate at start, the check closes
//   descriptor 1 itself instead, as its last step: exit handlers that run
//   after it find standard output closed. The other choice, not closing,
//   would let a lost write pass for success.
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <streambuf>

namespace {

const int standardOutput = 1;
const int standardError = 2;

// A failed write that gave no reason.
const int unknownReason = -1;

// What differs between POSIX and Windows, at the end of this file: how many
// bytes a write took (-1: failed, the reason in errno), a duplicate of
// standard output numbered above 2 (-1: none), the reason closing gave (0:
// none), and the system's text for a reason.
std::ptrdiff_t writeSome(int descriptor, const char *data, std::size_t size);
int duplicateOutput();
int closeReason(int descriptor);
const char *describe(int reason);

class DescriptorBuffer final : public std::streambuf {
public:
    explicit DescriptorBuffer(int descriptor) : descriptor_(descriptor) { startOver(); }

    // 0 while every write succeeded.
    [[nodiscard]] int firstFailure() const { return firstFailure_; }

protected:
    int_type overflow(int_type ch) override
    {
        if (sync() != 0) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            sputc(traits_type::to_char_type(ch));
        }
        return traits_type::not_eof(ch);
    }

    int sync() override
    {
        for (const char *next = pbase(); next < pptr();) {
            const std::ptrdiff_t taken =
                writeSome(descriptor_, next, static_cast<std::size_t>(pptr() - next));
            if (taken <= 0) {
                // The text is lost, and the stream ignores what comes after
                // it. A write that took nothing would take nothing again.
                if (firstFailure_ == 0) {
                    firstFailure_ = taken < 0 ? errno : unknownReason;
                }
                startOver();
                return -1;
            }
            next += taken;
        }
        startOver();
        return 0;
    }

private:
    void startOver() { setp(area_.data(), area_.data() + area_.size()); }

    std::array<char, 4096> area_{};
    int descriptor_;
    int firstFailure_ = 0;
};

class OutputCheck {
public:
    // std::cerr too, so that "out of memory" cannot hang the program on a
    // standard error that takes nothing. The duplicate is made now, before
    // the program can have used up the descriptors.
    OutputCheck() noexcept
        : originalOutput_(std::cout.rdbuf(&output_)), originalError_(std::cerr.rdbuf(&errors_)),
          duplicate_(duplicateOutput())
    {
    }

    // Runs at normal termination, after main has returned or exit was called.
    ~OutputCheck()
    {
        // pubsync, not flush(): a stream in an error state does not flush,
        // and the text left in its buffer would be dropped without a word.
        errors_.pubsync();
        output_.pubsync();
        int reason = output_.firstFailure();
        if (std::fflush(stdout) != 0 && reason == 0) {
            reason = errno;
        }
        // The C library keeps no reason for a write of its own that failed
        // earlier on.
        if (std::ferror(stdout) != 0 && reason == 0) {
            reason = unknownReason;
        }
        // EBADF: there is no standard output, and anything written to it
        // has failed above already.
        const int closing = closeReason(duplicate_ >= 0 ? duplicate_ : standardOutput);
        if (closing != EBADF && reason == 0) {
            reason = closing;
        }
        if (reason != 0) {
            fail(reason);
        }
        restore(std::cerr, originalError_, errors_);
        restore(std::cout, originalOutput_, output_);
    }

private:
    // Makes the standard streams ready, whichever static object comes first.
    std::ios_base::Init streams_;

    // Straight to descriptor 2, whatever the program did with std::cerr.
    // This runs inside exit, which must not be entered again: _Exit ends the
    // process at once, after the flush of the C library's streams that exit
    // would still have done; the other handlers due do not run.
    [[noreturn]] void fail(int reason)
    {
        std::fflush(nullptr);
        writeError("write error");
        if (reason != unknownReason) {
            writeError(": ");
            writeError(describe(reason));
        }
        writeError("\n");
        errors_.pubsync();
        std::_Exit(EXIT_FAILURE);
    }

    void writeError(const char *text)
    {
        errors_.sputn(text, static_cast<std::streamsize>(std::strlen(text)));
    }

    // The streams outlive this object, so each gets its own buffer back,
    // unless the program gave it another.
    static void restore(std::ostream &stream, std::streambuf *original, DescriptorBuffer &ours)
    {
        if (stream.rdbuf() == &ours) {
            stream.rdbuf(original);
        }
    }

    DescriptorBuffer output_{standardOutput};
    DescriptorBuffer errors_{standardError};
    std::streambuf *originalOutput_;
    std::streambuf *originalError_;
    int duplicate_;
};

// First of the program's static objects, so that the standard streams have
// their buffers before any other uses them, and the check comes after every
// other's end (an annotator's, which writes at exit, too). The streams are
// never destroyed.
#if defined(_MSC_VER)
#pragma init_seg(lib)
const OutputCheck outputCheck;
#else
const OutputCheck outputCheck __attribute__((init_priority(101)));
#endif

} // namespace

#ifdef _WIN32

#include <algorithm>
#include <climits>

#include <io.h>

namespace {

std::ptrdiff_t writeSome(int descriptor, const char *data, std::size_t size)
{
    // The C runtime counts in unsigned int and answers in int. In text mode
    // it writes each newline as CR LF and counts the bytes it was given.
    return _write(descriptor, data,
                  static_cast<unsigned int>(std::min(size, static_cast<std::size_t>(INT_MAX))));
}

int duplicateOutput()
{
    // Above 2: the C runtime holds 0, 1 and 2 taken from start, even for a
    // standard stream that the process was started without.
    return _dup(standardOutput);
}

int closeReason(int descriptor)
{
    return _close(descriptor) == 0 ? 0 : errno;
}

const char *describe(int reason)
{
    static char text[256];
    return strerror_s(text, sizeof text, reason) == 0 ? text : "unknown error";
}

} // namespace

#else

#include <fcntl.h>
#include <unistd.h>

namespace {

std::ptrdiff_t writeSome(int descriptor, const char *data, std::size_t size)
{
    // A signal handler, should a program install one, may interrupt a
    // write before it takes anything.
    ssize_t taken = 0;
    do {
        taken = ::write(descriptor, data, size);
    } while (taken < 0 && errno == EINTR);
    return taken;
}

int duplicateOutput()
{
    // Close-on-exec, so that no program this one might start inherits it.
    return ::fcntl(standardOutput, F_DUPFD_CLOEXEC, standardError + 1);
}

int closeReason(int descriptor)
{
    return ::close(descriptor) == 0 ? 0 : errno;
}

const char *describe(int reason)
{
    return std::strerror(reason);
}

} // namespace

#endif
