// The one place where the systems differ: what the output check needs of
// the standard descriptors, with a POSIX and a Windows body (system.cpp).
#pragma once

#include <cstddef>

namespace platform {

const int standardOutput = 1;
const int standardError = 2;

// Hands up to `size` bytes to the descriptor. Returns how many it took,
// which can be fewer than asked for and even none, or -1 with the reason in
// errno.
std::ptrdiff_t write(int descriptor, const char *data, std::size_t size);

// A duplicate of standard output's descriptor, for closeDuplicate; -1 when
// there is no standard output, or no descriptor free for the duplicate.
int duplicateStandardOutput();

// Closes the duplicate, while standard output itself stays open to the end
// of the process. On Linux closing any descriptor of a file reports what its
// file system has to say (some report a failed write only then); on systems
// that tell only at the last close of a file, this learns nothing. Returns 0
// or the reason; 0 also for -1, since then there was no standard output and
// nothing can have reached it, or nothing could be learnt.
int closeDuplicate(int duplicate);

// The system's text for the reason `error`; `buffer` may hold it.
const char *describeError(int error, char *buffer, std::size_t size);

} // namespace platform
