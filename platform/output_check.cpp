// Makes sure that everything written to standard output really arrived.
//
// std::cout, and std::cerr and std::clog together, write through buffers of
// this layer's own, straight to their descriptors; each buffer keeps the
// reason of the first write that failed. A write that takes nothing counts
// as failed, with the reason ENOSPC, so that no write is retried for ever.
// At normal termination the check drains both buffers, whatever state the
// streams are in, flushes the C library's standard output as well, and
// learns what closing standard output would report, without closing it.
// When any of that failed for standard output, one line with the reason
// goes to standard error and the process ends with status 1, so that lost
// output is never reported as success.
//
// Text written through the C library's own streams, or through the wide
// C++ streams that rest on them, is flushed by the C library, which retries
// a write that takes nothing without end: the programs write none.
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <ostream>
#include <streambuf>
#include <string>

#include "system.h"

namespace {

class DescriptorBuffer final : public std::streambuf {
public:
    explicit DescriptorBuffer(int descriptor) : descriptor_(descriptor) { resetArea(); }

    // The reason the first failed write gave, or 0.
    [[nodiscard]] int error() const { return error_; }

protected:
    int_type overflow(int_type ch) override
    {
        if (sync() != 0) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }

    int sync() override
    {
        const char *next = pbase();
        while (next < pptr()) {
            const std::ptrdiff_t written =
                platform::write(descriptor_, next, static_cast<std::size_t>(pptr() - next));
            if (written <= 0) {
                // The text is lost; the stream goes into its error state and
                // ignores what is inserted after this. A write that takes
                // nothing and gives no reason would take nothing again; the
                // layer takes the device for a full one.
                fail(written == 0 ? ENOSPC : errno);
                return -1;
            }
            next += written;
        }
        resetArea();
        return 0;
    }

private:
    void resetArea() { setp(area_.data(), area_.data() + area_.size()); }

    void fail(int reason)
    {
        if (error_ == 0) {
            error_ = reason;
        }
        resetArea();
    }

    std::array<char, 4096> area_{};
    int descriptor_;
    int error_ = 0;
};

class OutputCheck {
public:
    // Nothing here can throw: the streams have no exceptions switched on.
    // The duplicate of standard output is made now, while descriptors are
    // surely free, and closed at the end.
    OutputCheck() noexcept
        : originalOutput_(std::cout.rdbuf(&output_)), originalError_(std::cerr.rdbuf(&error_)),
          originalLog_(std::clog.rdbuf(&error_)), duplicate_(platform::duplicateStandardOutput())
    {
    }

    OutputCheck(const OutputCheck &) = delete;
    OutputCheck &operator=(const OutputCheck &) = delete;
    OutputCheck(OutputCheck &&) = delete;
    OutputCheck &operator=(OutputCheck &&) = delete;

    // Runs at normal termination, after main has returned or exit was called.
    ~OutputCheck()
    {
        // pubsync, not flush(): a stream in an error state does not flush,
        // and its text would be dropped without a word.
        error_.pubsync();
        output_.pubsync();
        int reason = output_.error();
        if (std::fflush(stdout) != 0 && reason == 0) {
            reason = errno;
        }
        // The C library keeps no reason for a write of its own that failed
        // earlier on.
        if (std::ferror(stdout) != 0 && reason == 0) {
            reason = EIO;
        }
        const int closeReason = platform::closeDuplicate(duplicate_);
        if (reason == 0) {
            reason = closeReason;
        }
        if (reason != 0) {
            // _Exit skips what is left of exit's work: the C library's
            // flushing of its streams is done here, the other exit handlers
            // and destructors still due do not run. The line goes straight
            // to standard error, whatever the program did with std::cerr.
            std::fflush(nullptr);
            std::array<char, 256> text{};
            writeError("write error: ");
            writeError(platform::describeError(reason, text.data(), text.size()));
            writeError("\n");
            error_.pubsync();
            std::_Exit(EXIT_FAILURE);
        }
        restore(std::clog, originalLog_, error_);
        restore(std::cerr, originalError_, error_);
        restore(std::cout, originalOutput_, output_);
    }

private:
    void writeError(const char *text)
    {
        error_.sputn(text, static_cast<std::streamsize>(std::char_traits<char>::length(text)));
    }

    // Hands a stream its own buffer back, unless the program gave it another.
    static void restore(std::ostream &stream, std::streambuf *original, DescriptorBuffer &ours)
    {
        if (stream.rdbuf() == &ours) {
            stream.rdbuf(original);
        }
    }

    DescriptorBuffer output_{platform::standardOutput};
    DescriptorBuffer error_{platform::standardError};
    std::streambuf *originalOutput_;
    std::streambuf *originalError_;
    std::streambuf *originalLog_;
    int duplicate_;
};

// Including <iostream> above makes the standard streams ready before this
// object is constructed; they are never destroyed, and the check hands them
// their own buffers back before this object's buffers go.
const OutputCheck outputCheck;

} // namespace
