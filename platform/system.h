// The one place where the systems differ: what the output check needs of
// standard output's descriptor, with a POSIX and a Windows body (system.cpp).
#pragma once

#include <cstddef>

namespace platform {

// Hands up to `size` bytes to standard output's descriptor. Returns how many
// it took, which can be fewer than asked for and even none, or -1 with the
// reason in errno.
std::ptrdiff_t writeStandardOutput(const char *data, std::size_t size);

// Closes a duplicate of standard output's descriptor, which reports what
// closing standard output itself would report (some file systems only tell
// of a failed write then), while standard output stays open to the end of
// the process. Returns 0 or the reason; 0 also when there is no standard
// output at all, since then nothing can have reached it.
int closeDuplicateOfStandardOutput();

// The system's text for the reason `error`; `buffer` may hold it.
const char *describeError(int error, char *buffer, std::size_t size);

} // namespace platform
