// The little the annotator asks of the system, a POSIX and a Windows body
// each (system.cpp): descriptors of its own, placed where a program's own
// files do not look for theirs, the lock of the C library's standard
// output, and a fork's hooks.
#ifndef EXPLAIN_SYSTEM_H
#define EXPLAIN_SYSTEM_H

#include <cstddef>
#include <cstdint>

namespace explain::system {

// A descriptor of the annotator's own, and the file it was opened on: a
// program that closes it and opens a file in its place never finds the
// annotator's text in that file.
struct Own {
    int number = -1;
    std::uint64_t device = 0;
    std::uint64_t file = 0;
};

// A duplicate of standard error, or none where the process has none.
Own duplicateError();
// The file named, made empty, or none where it cannot be; to be read back
// too where `readBack` says so.
Own createFile(const char *path, bool readBack = false);
// All of it, or as much as the descriptor takes, while it is still the
// annotator's: what the annotator writes never fails the program.
void writeAll(const Own &descriptor, const char *bytes, std::size_t count);
void closeDescriptor(Own &descriptor);
// Takes the variable out of the environment, for the programs this one
// starts.
void forget(const char *variable);
// The C library's lock of standard output, which a program may hold
// itself (flockfile): taken before the annotator's own, in that order.
void lockOutput();
void unlockOutput();
// Where a process can fork: called before, and after in each process.
void onFork(void (*prepare)(), void (*parent)(), void (*child)());

} // namespace explain::system

#endif
