// Makes sure that everything written to standard output really arrived.
//
// std::cout writes through a buffer of this layer's own, which keeps the
// reason of the first write that failed. At normal termination the check
// drains that buffer, whatever state the stream is in, flushes the C
// library's standard output as well, and learns what closing standard output
// would report, without closing it. When any of that failed, one line with
// the system's reason goes to standard error and the process ends with
// status 1, so that lost output is never reported as success.
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <streambuf>

#include "system.h"

namespace {

class DescriptorBuffer final : public std::streambuf {
public:
    DescriptorBuffer() { resetArea(); }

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
                platform::writeStandardOutput(next, static_cast<std::size_t>(pptr() - next));
            if (written <= 0) {
                // The text is lost; the stream goes into its error state and
                // ignores what is inserted after this. A write that takes
                // nothing and names no reason would take nothing again: the
                // device has no room for the text.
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
    int error_ = 0;
};

class OutputCheck {
public:
    // Nothing here can throw: std::cout has no exceptions switched on.
    OutputCheck() noexcept : original_(std::cout.rdbuf(&buffer_)) {}

    OutputCheck(const OutputCheck &) = delete;
    OutputCheck &operator=(const OutputCheck &) = delete;
    OutputCheck(OutputCheck &&) = delete;
    OutputCheck &operator=(OutputCheck &&) = delete;

    // Runs at normal termination, after main has returned or exit was called.
    ~OutputCheck()
    {
        // pubsync, not std::cout.flush(): a stream in an error state does
        // not flush, and its text would be dropped without a word.
        buffer_.pubsync();
        int reason = buffer_.error();
        if (std::fflush(stdout) != 0 && reason == 0) {
            reason = errno;
        }
        // The C library keeps no reason for a write of its own that failed
        // earlier on.
        if (std::ferror(stdout) != 0 && reason == 0) {
            reason = EIO;
        }
        if (reason == 0) {
            reason = platform::closeDuplicateOfStandardOutput();
        }
        std::cout.rdbuf(original_);
        if (reason != 0) {
            std::array<char, 256> text{};
            std::fprintf(stderr, "write error: %s\n",
                         platform::describeError(reason, text.data(), text.size()));
            // _Exit skips the rest of exit's work, so the one part of it that
            // concerns output, flushing every C stream, is done here.
            std::fflush(nullptr);
            std::_Exit(EXIT_FAILURE);
        }
    }

private:
    DescriptorBuffer buffer_;
    std::streambuf *original_;
};

// Including <iostream> above makes the standard streams ready before this
// object is constructed; they are never destroyed, and the check hands
// std::cout its own buffer back before this object's buffer goes.
const OutputCheck outputCheck;

} // namespace
