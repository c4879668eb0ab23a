// The little the annotator asks of the system, a POSIX and a Windows body
// each (system.cpp): descriptors of its own, numbered above the standard
// three so that a program's own files never take theirs, and a fork's hooks.
#ifndef EXPLAIN_SYSTEM_H
#define EXPLAIN_SYSTEM_H

#include <cstddef>

namespace explain::system {

// A duplicate of standard error, or -1 where the process has none.
int duplicateError();
// The file named, made empty, or -1 where it cannot be.
int createFile(const char *path);
// All of it, or as much as the descriptor takes: what the annotator writes
// never fails the program.
void writeAll(int descriptor, const char *bytes, std::size_t count);
void closeDescriptor(int descriptor);
// Where a process can fork: called before, and after in each process.
void onFork(void (*prepare)(), void (*parent)(), void (*child)());

} // namespace explain::system

#endif
