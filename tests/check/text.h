// What the checks share: a file's lines, and the failures a check collects.
#ifndef TESTS_CHECK_TEXT_H
#define TESTS_CHECK_TEXT_H

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

// The lines of a file read as bytes, each without its newline and the
// carriage return before it; a last line without a newline is a line too.
// Throws std::runtime_error, naming the file, where it cannot be read.
std::vector<std::string> readLines(const std::string &path);

// The whole file, as bytes.
std::string readFile(const std::string &path);

// TEXT less the spaces, tabs and line ends at its ends.
std::string trimmed(const std::string &text);

// "N THING", or "N THINGs" unless N is 1.
std::string counted(std::uint64_t n, const std::string &thing);

// The failures of one check, each said on a line of its own under a
// heading that names what was checked.
class Failures {
public:
    // A failure said in PARTS, strings one after another.
    template <typename... Parts> void add(const Parts &...parts)
    {
        std::string text;
        (text += ... += parts);
        list_.push_back(std::move(text));
    }
    bool empty() const { return list_.empty(); }
    // Says the failures under HEADING on standard error and gives 1, or
    // gives 0 where there are none.
    int report(const std::string &heading) const;

private:
    std::vector<std::string> list_;
};

#endif
