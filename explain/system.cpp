#include "system.h"

#ifdef _WIN32

#include <algorithm>
#include <climits>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

namespace explain::system {

int duplicateError()
{
    // Above 2: the C runtime holds 0, 1 and 2 from the start.
    return _dup(2);
}

int createFile(const char *path)
{
    int descriptor = -1;
    return _sopen_s(&descriptor, path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                    _SH_DENYNO, _S_IREAD | _S_IWRITE) == 0
               ? descriptor
               : -1;
}

void writeAll(int descriptor, const char *bytes, std::size_t count)
{
    while (count > 0) {
        const int taken = _write(descriptor, bytes,
                                 static_cast<unsigned int>(std::min<std::size_t>(count, INT_MAX)));
        if (taken <= 0) {
            return;
        }
        bytes += taken;
        count -= static_cast<std::size_t>(taken);
    }
}

void closeDescriptor(int descriptor)
{
    _close(descriptor);
}

// Windows has no fork.
void onFork(void (* /*prepare*/)(), void (* /*parent*/)(), void (* /*child*/)())
{
}

} // namespace explain::system

#else

#include <cerrno>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace explain::system {

namespace {

// Above 2, and closed on exec, so that no program this one starts gets it.
int above(int descriptor)
{
    if (descriptor < 0 || descriptor > 2) {
        return descriptor;
    }
    const int moved = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    ::close(descriptor);
    return moved;
}

} // namespace

int duplicateError()
{
    return ::fcntl(2, F_DUPFD_CLOEXEC, 3);
}

int createFile(const char *path)
{
    return above(::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

void writeAll(int descriptor, const char *bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t taken = ::write(descriptor, bytes, count);
        if (taken < 0 && errno == EINTR) {
            continue;
        }
        if (taken <= 0) {
            return;
        }
        bytes += taken;
        count -= static_cast<std::size_t>(taken);
    }
}

void closeDescriptor(int descriptor)
{
    ::close(descriptor);
}

void onFork(void (*prepare)(), void (*parent)(), void (*child)())
{
    pthread_atfork(prepare, parent, child);
}

} // namespace explain::system

#endif
