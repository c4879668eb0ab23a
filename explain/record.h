// The form of everything the annotator writes, defined once: the text under
// each line, and the record of every block, which the views and the tests
// read through the reader here.
#ifndef EXPLAIN_RECORD_H
#define EXPLAIN_RECORD_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

namespace heap {

// The labels of the text under a line and of the one at exit, of one width.
constexpr char lineLabel[] = "[heap]    ";
constexpr char exitLabel[] = "[at exit] ";
constexpr std::size_t labelWidth = sizeof lineLabel - 1;
static_assert(sizeof exitLabel == sizeof lineLabel, "the labels line up");

// The blocks a line's text lists; past them it says how many more.
constexpr std::size_t listed = 12;

// Blocks allocated, bytes allocated, blocks freed, bytes freed: the order
// the text gives them in.
using Counts = std::array<std::uint64_t, 4>;

// One block of a window's list: its size, and the window it was allocated
// in, which a free names where it is another.
struct Listed {
    std::uint64_t bytes = 0;
    std::uint64_t from = 0;
    bool freed = false;
};

// What the heap saw from one line's start to the next's (the first from the
// start of the process, the last until exit): the text under a line.
// Windows are numbered from 1, as the lines they stand under.
struct Window {
    std::uint64_t number = 1;
    Counts counts{};
    std::array<Listed, listed> blocks{};
};

// Counts a block allocated, or freed when it was allocated in window `from`.
void add(Window &window, std::uint64_t bytes, bool freed, std::uint64_t from);

// The text under a line, or at exit, with its line end: at most
// `annotationRoom` bytes, written into `text`, without allocating.
constexpr std::size_t annotationRoom = 160 + (listed * 48);
std::size_t format(char (&text)[annotationRoom], bool atExit, const Window &window);
// The blocks alone, as that text lists them ("+24 -8@2 and 3 more"), without
// a line end: what a view shows beside the line.
std::size_t formatBlocks(char (&text)[annotationRoom], const Window &window);

// What a line of text read back says: whether it is the text under a line
// or at exit at all, and then its window, whose number the caller gives;
// `words` where it says something other than counts. The text's blocks past
// the listed ones are in the counts only.
struct Annotation {
    bool atExit = false;
    Window window;
    std::string words;
};
bool parse(const std::string &line, std::uint64_t number, Annotation &annotation);

namespace record {

// The record is text, a line an event, as the annotator saw them in order:
//   +SIZE      a block of SIZE bytes allocated: block 1, 2, ... in order
//   -ID        block ID freed
//   L          a line of std::cout began: the window before it ends
//   T TEXT     the text of the line that began last, its first bytes
//   X          the program reached its end: the last window ends
// It starts with a line that names the form, and a record without its X is
// that of a program that ended before its exit step.
constexpr char header[] = "heap record 1";

// The bytes of a line's text that the record keeps: the views show less.
constexpr std::size_t textKept = 256;

enum class Kind : char { allocated = '+', freed = '-', line = 'L', text = 'T', exit = 'X' };

// A block's ID is the count of blocks allocated up to it, which the reader
// keeps.
struct Event {
    Kind kind = Kind::exit;
    std::uint64_t id = 0;
    std::uint64_t size = 0;
    std::string text;
};

// Writes events into a buffer of its own and hands it to `out` when full
// and at each flush; never allocates, so that the annotator may call it
// from operator new.
class Writer {
public:
    using Out = void (*)(const char *bytes, std::size_t count);
    // Constant, so that it is ready before any constructor allocates.
    constexpr explicit Writer(Out out) : out_(out) {}

    void allocated(std::uint64_t size);
    void freed(std::uint64_t id);
    void lineBegan();
    void lineText(const char *text, std::size_t count);
    void exited();
    void flush();
    // Forgets what the buffer holds, unwritten: a fork's child does so, as
    // that is the parent's to write.
    void drop() { used_ = 0; }

private:
    char *room();
    void done(const char *end);

    Out out_;
    std::array<char, 65536> buffer_{};
    std::size_t used_ = 0;
};

// Reads a record event by event, in bounded memory whatever its size.
// Throws std::runtime_error, naming the line, on a line it cannot read, a
// free of a block not yet allocated, a line without its text, or an event
// after the exit.
class Reader {
public:
    explicit Reader(std::istream &in);
    bool next(Event &event);
    std::uint64_t lineNumber() const { return lineNumber_; }

private:
    std::istream &in_;
    std::uint64_t lineNumber_ = 0;
    std::uint64_t allocated_ = 0;
    bool exited_ = false;
    bool untold_ = false; // a line began, and its text has not come
    std::string line_;
};

} // namespace record
} // namespace heap

#endif
