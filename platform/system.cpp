#include "system.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32

#include <algorithm>
#include <climits>

#include <io.h>

namespace platform {

std::ptrdiff_t write(int descriptor, const char *data, std::size_t size)
{
    // The C runtime counts in unsigned int and answers in int. In text mode
    // it writes each newline as CR LF and counts the bytes it was given.
    const auto count = static_cast<unsigned int>(std::min(size, static_cast<std::size_t>(INT_MAX)));
    return _write(descriptor, data, count);
}

int closeDuplicateOfStandardOutput()
{
    const int duplicate = _dup(standardOutput);
    if (duplicate < 0) {
        return errno == EBADF || errno == EMFILE ? 0 : errno;
    }
    return _close(duplicate) == 0 ? 0 : errno;
}

const char *describeError(int error, char *buffer, std::size_t size)
{
    if (strerror_s(buffer, size, error) != 0) {
        return "unknown error";
    }
    return buffer;
}

} // namespace platform

#else

#include <unistd.h>

namespace platform {

std::ptrdiff_t write(int descriptor, const char *data, std::size_t size)
{
    ssize_t written = 0;
    do {
        written = ::write(descriptor, data, size);
    } while (written < 0 && errno == EINTR);
    return written;
}

int closeDuplicateOfStandardOutput()
{
    const int duplicate = ::dup(standardOutput);
    if (duplicate < 0) {
        return errno == EBADF || errno == EMFILE || errno == ENFILE ? 0 : errno;
    }
    return ::close(duplicate) == 0 ? 0 : errno;
}

const char *describeError(int error, char * /*buffer*/, std::size_t /*size*/)
{
    return std::strerror(error);
}

} // namespace platform

#endif
