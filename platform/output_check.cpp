// Makes sure that everything written to standard output really arrived.
//
// Standard output goes through a buffer of this layer's own, which remembers
// why a write failed. At normal termination the buffer is flushed and the
// descriptor closed; when writing, flushing or closing failed, one line with
// the system's reason goes to standard error and the process ends with
// status 1, so that lost output is never reported as success.
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <streambuf>

#include <unistd.h>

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
            const ssize_t written =
                ::write(STDOUT_FILENO, next, static_cast<std::size_t>(pptr() - next));
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                // The text is lost; the stream goes into its error state and
                // ignores what is inserted after this.
                error_ = errno;
                resetArea();
                return -1;
            }
            next += written;
        }
        resetArea();
        return 0;
    }

private:
    void resetArea() { setp(area_.data(), area_.data() + area_.size()); }

    std::array<char, 4096> area_{};
    int error_ = 0;
};

class OutputCheck {
public:
    OutputCheck() : original_(std::cout.rdbuf(&buffer_)) {}

    OutputCheck(const OutputCheck &) = delete;
    OutputCheck &operator=(const OutputCheck &) = delete;
    OutputCheck(OutputCheck &&) = delete;
    OutputCheck &operator=(OutputCheck &&) = delete;

    // Runs at normal termination, after main has returned or exit was called.
    ~OutputCheck()
    {
        std::cout.flush();
        int reason = buffer_.error();
        // Some file systems report a failed write only at close. EBADF means
        // there was no descriptor: nothing was written, so nothing was lost.
        if (reason == 0 && ::close(STDOUT_FILENO) != 0 && errno != EBADF) {
            reason = errno;
        }
        std::cout.rdbuf(original_);
        if (reason != 0) {
            std::fprintf(stderr, "write error: %s\n", std::strerror(reason));
            std::_Exit(EXIT_FAILURE);
        }
    }

private:
    DescriptorBuffer buffer_;
    std::streambuf *original_;
};

// Constructed during static initialisation, after the standard streams that
// <iostream> sets up, and destroyed before them.
const OutputCheck outputCheck;

} // namespace
