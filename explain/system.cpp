// fstat's inode numbers whole where off_t and ino_t would have 32 bits.
#if !defined(_WIN32) && !defined(_FILE_OFFSET_BITS)
#define _FILE_OFFSET_BITS 64 // NOLINT(bugprone-reserved-identifier): the C library's own switch
#endif

#include "system.h"

#ifdef _WIN32

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

namespace explain::system {

namespace {

// The descriptor and the file it is open on, or none.
Own own(int number)
{
    struct _stat64 status {};
    if (number < 0 || _fstat64(number, &status) != 0) {
        return Own{};
    }
    return Own{number, static_cast<std::uint64_t>(status.st_dev),
               static_cast<std::uint64_t>(status.st_ino)};
}

bool stillOurs(const Own &descriptor)
{
    const Own now = own(descriptor.number);
    return now.number >= 0 && now.device == descriptor.device && now.file == descriptor.file;
}

} // namespace

// The C runtime gives the lowest number free, above 2, which it holds.
Own duplicateError()
{
    return own(_dup(2));
}

Own createFile(const char *path, bool readBack)
{
    int descriptor = -1;
    if (_sopen_s(&descriptor, path,
                 (readBack ? _O_RDWR : _O_WRONLY) | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                 _SH_DENYNO, _S_IREAD | _S_IWRITE) != 0) {
        return Own{};
    }
    return own(descriptor);
}

void writeAll(const Own &descriptor, const char *bytes, std::size_t count)
{
    if (!stillOurs(descriptor)) {
        return;
    }
    while (count > 0) {
        const int taken = _write(descriptor.number, bytes,
                                 static_cast<unsigned int>(std::min<std::size_t>(count, INT_MAX)));
        if (taken <= 0) {
            return;
        }
        bytes += taken;
        count -= static_cast<std::size_t>(taken);
    }
}

void closeDescriptor(Own &descriptor)
{
    if (descriptor.number >= 0) {
        _close(descriptor.number);
    }
    descriptor = Own{};
}

void forget(const char *variable)
{
    _putenv_s(variable, "");
}

void lockOutput()
{
    _lock_file(stdout);
}

void unlockOutput()
{
    _unlock_file(stdout);
}

// Windows has no fork.
void onFork(void (* /*prepare*/)(), void (* /*parent*/)(), void (* /*child*/)())
{
}

} // namespace explain::system

#else

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace explain::system {

namespace {

// The descriptor and the file it is open on, or none.
Own own(int number)
{
    struct stat status {};
    if (number < 0 || ::fstat(number, &status) != 0) {
        return Own{};
    }
    return Own{number, static_cast<std::uint64_t>(status.st_dev),
               static_cast<std::uint64_t>(status.st_ino)};
}

bool stillOurs(const Own &descriptor)
{
    const Own now = own(descriptor.number);
    return now.number >= 0 && now.device == descriptor.device && now.file == descriptor.file;
}

// High, under the process's limit, so that a program's own files get the
// numbers they get without the annotator; closed on exec, so that no
// program this one starts gets it.
int placed(int descriptor)
{
    int from = 3;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        const rlim_t top = std::min<rlim_t>(limit.rlim_cur, 1024);
        from = top > 16 ? static_cast<int>(top) - 8 : 3;
    }
    const int moved = ::fcntl(descriptor, F_DUPFD_CLOEXEC, from);
    return moved >= 0 ? moved : ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
}

} // namespace

Own duplicateError()
{
    return own(placed(2));
}

Own createFile(const char *path, bool readBack)
{
    const int opened =
        ::open(path, (readBack ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (opened < 0) {
        return Own{};
    }
    const int moved = placed(opened);
    if (moved >= 0) {
        ::close(opened);
        return own(moved);
    }
    if (opened > 2) {
        return own(opened);
    }
    ::close(opened);
    return Own{};
}

void writeAll(const Own &descriptor, const char *bytes, std::size_t count)
{
    if (!stillOurs(descriptor)) {
        return;
    }
    while (count > 0) {
        const ssize_t taken = ::write(descriptor.number, bytes, count);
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

void closeDescriptor(Own &descriptor)
{
    if (descriptor.number >= 0) {
        ::close(descriptor.number);
    }
    descriptor = Own{};
}

void forget(const char *variable)
{
    ::unsetenv(variable);
}

void lockOutput()
{
    ::flockfile(stdout);
}

void unlockOutput()
{
    ::funlockfile(stdout);
}

void onFork(void (*prepare)(), void (*parent)(), void (*child)())
{
    pthread_atfork(prepare, parent, child);
}

} // namespace explain::system

#endif
