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

int duplicateStandardOutput()
{
    return _dup(standardOutput);
}

int closeDuplicate(int duplicate)
{
    if (duplicate < 0) {
        return 0;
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

#include <fcntl.h>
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

int duplicateStandardOutput()
{
    // Close-on-exec, so that no program this one might start inherits it.
    return ::fcntl(standardOutput, F_DUPFD_CLOEXEC, 0);
}

int closeDuplicate(int duplicate)
{
    if (duplicate < 0) {
        return 0;
    }
    return ::close(duplicate) == 0 ? 0 : errno;
}

const char *describeError(int error, char * /*buffer*/, std::size_t /*size*/)
{
    return std::strerror(error);
}

} // namespace platform

#endif
