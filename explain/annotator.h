// What the annotator's parts tell each other: the counting of blocks
// (blocks.cpp), the watching of std::cout's lines (lines.cpp), and the start
// and end of it all, with where the text and the record go (annotator.cpp).
#ifndef EXPLAIN_ANNOTATOR_H
#define EXPLAIN_ANNOTATOR_H

#include "record.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace explain {

// Held while a block is counted and while the record is written; threads
// allocate at once.
extern std::mutex heapLock;
// Held while a line of std::cout is written; a line takes heapLock under it.
extern std::mutex lineLock;

// Above 0 while a new handler runs: a program that ends from inside one,
// as the platform layer's does on exhausted storage, ends in the middle of
// a step, with its last word said.
extern std::atomic<int> handlersRunning;

// blocks.cpp, each taking heapLock. A character of a line that is not its
// end: what came since the one before is the line's. The line's end, with
// its first bytes for the record: its window, up to its last character.
// The exit, or a stop: the last window, and the record's end, with the
// exit step where the program exits; nothing more is recorded. The names of an
// origin, for the text.
void characterTaken();
heap::Window lineEnded(const char *text, std::size_t count);
heap::Window exitWindow(bool exited);
heap::Place namedPlace(heap::Origin origin);
// With heapLock held, in a build with the checks: the block last given
// back that held `address`, its size and the origins that made and freed
// it; false where none of the last few thousand did.
struct FreedBlock {
    std::size_t size;
    heap::Origin made;
    heap::Origin freed;
};
bool freedBlockAt(std::uintptr_t address, FreedBlock &found);
// With heapLock held, for a fork: the record written out before it, and
// dropped in the child, whose record it is not.
void flushRecord();
void stopRecordingInChild();
// Where there is no file for the record: nothing is recorded.
void stopRecording();

// annotator.cpp: the text under a line or at exit, to the annotator's own
// descriptor for standard error; and, at each output of std::cout, the
// check of whether the library has given it a buffer of its own since.
void annotate(bool atExit, const heap::Window &window);
void annotateBreak();
void writeText(const char *text, std::size_t count);
void notice();
// Where the record goes; none when no file was named or it cannot be made.
void writeRecord(const char *bytes, std::size_t count);

// checked.cpp, in a build with the library's checks and the sanitizers:
// at start, their reports sent apart, to the file that HEAP_REPORT names,
// with all else the process writes to its standard error but the
// program's streams; and, where a check stops the program, a line that
// says what it found. Elsewhere, nothing. Whether standard error is set
// apart, so that the program's std::cerr and std::clog go to the
// annotator's own descriptor instead.
void startChecks();
bool errorsApart();

} // namespace explain

#endif
