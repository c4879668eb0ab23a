// The windows of a run rebuilt from its record, every block known by its
// identity, against which the text under each line is checked.
#ifndef TESTS_CHECK_WINDOWS_H
#define TESTS_CHECK_WINDOWS_H

#include "record.h"
#include "text.h"

#include <string>
#include <utility>
#include <vector>

// Each origin's statement and operation, from origin 1.
using Origins = std::vector<std::pair<std::string, std::string>>;

struct Rebuilt {
    // One under each line, then the one at exit.
    std::vector<heap::Window> windows;
    // Each line's text as the record keeps it, its first bytes.
    std::vector<std::string> texts;
    Origins origins;
};

// The lines of a run's standard error, each line that names origins joined
// to the annotation above it.
std::vector<std::string> withOrigins(const std::vector<std::string> &lines);

// Reads the record at PATH. A fault of the record itself (an event after
// the exit step, a block freed twice or never allocated, a line without its
// text, no exit step, a block never freed) is added to FAILURES; false
// where what it gives cannot be compared.
bool rebuild(const std::string &path, Rebuilt &rebuilt, Failures &failures);

// The text under a line, or at exit, without its line end: the line of
// counts alone, or with the lines of ORIGINS' names after it.
std::string formatted(bool atExit, const heap::Window &window, const Origins *origins = nullptr);

// Each of NOTES, the text under each line then at exit, must be what
// heap::format gives for its window.
void checkAgainst(const Rebuilt &rebuilt, const std::vector<std::string> &notes,
                  Failures &failures);

#endif
