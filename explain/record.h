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

// The labels of the text under a line, which names the line's number
// ("[heap 3]", padded to the width, which a line past 999 passes), and of
// the one at exit. The lines that name statements stand indented by it.
constexpr char lineLabel[] = "[heap ";
constexpr char exitLabel[] = "[at exit] ";
constexpr std::size_t labelWidth = sizeof exitLabel - 1;

// The blocks a line's text lists; past them it says how many more.
constexpr std::size_t listed = 12;

// Blocks allocated, bytes allocated, blocks freed, bytes freed: the order
// the text gives them in.
using Counts = std::array<std::uint64_t, 4>;

// One block of a window's list: its size, and the window it was allocated
// in, which a free names where it is another (0: this one).
struct Listed {
    std::uint64_t bytes = 0;
    std::uint64_t from = 0;
    bool freed = false;
};

// The code that allocated or freed a block: the record's numbering of them,
// from 1; 0 where the build cannot tell.
using Origin = std::uint32_t;

// A window's blocks of one statement, in order, the first `listed` of
// them: the statement's first origin, and the origins of its blocks, which
// name the operations that asked, the first `operationsListed` of them.
constexpr std::size_t operationsListed = 3;
struct Group {
    Origin statement = 0;
    std::array<Origin, operationsListed> origins{};
    bool moreOrigins = false;
    std::uint64_t seen = 0;
    std::array<Listed, listed> blocks{};
};
constexpr std::size_t groupsListed = 8;

// What the heap saw from the last character of the line before to the last
// of this one (the first from the start of the process, the last until
// exit): the text under a line. Windows are numbered from 1, as the lines
// they stand under. Blocks of origins past the listed ones are `ungrouped`.
struct Window {
    std::uint64_t number = 1;
    Counts counts{};
    std::array<Listed, listed> blocks{};
    std::array<Group, groupsListed> groups{};
    std::size_t groupCount = 0;
    std::uint64_t ungrouped = 0;
};

// The code that asked for a block, or gave it back: its origin, and the
// first origin of the same statement, by which the text groups blocks.
struct Asked {
    Origin origin = 0;
    Origin statement = 0;
};

// Counts a block allocated, or freed when it was allocated in window `from`,
// by the code that `asked`.
void add(Window &window, std::uint64_t bytes, bool freed, std::uint64_t from,
         const Asked &asked = {});
// Counts the blocks of `later`, which came after those of `window`, in it.
void merge(Window &window, const Window &later);

// What the text says of an origin: the statement ("list_demo/main.cpp:12",
// empty where no code of the program's asked) and the operation.
struct Place {
    const char *statement = "";
    const char *operation = "";
};
struct Names {
    Place (*of)(const void *context, Origin origin) = nullptr;
    const void *context = nullptr;
};

// The text under a line, or at exit, with its line end: at most
// `annotationRoom` bytes, written into `text`, without allocating. After
// the line of counts, one line for each statement, which `names` names.
constexpr std::size_t nameRoom = 160;
constexpr std::size_t annotationRoom =
    160 + (listed * 48) +
    (groupsListed * ((listed * 48) + ((operationsListed + 1) * nameRoom) + 48));
std::size_t format(char (&text)[annotationRoom], bool atExit, const Window &window,
                   const Names &names = {});
// The blocks alone, as that text lists them ("+24 -8@2 and 3 more"), without
// a line end: what a view shows beside the line.
std::size_t formatBlocks(char (&text)[annotationRoom], const Window &window);

// What a line of text read back says: whether it is the line of counts
// under a line or at exit at all, and then its window, whose number the
// caller gives and a line's label must name (0: any, the label's); `words`
// where it says
// something other than counts. The text's blocks past the listed ones are
// in the counts only; the lines of origins that follow it are not read.
struct Annotation {
    bool atExit = false;
    Window window;
    std::string words;
};
bool parse(const std::string &line, std::uint64_t number, Annotation &annotation);

// For the readers of the text and of the record: a number of decimal
// digits alone, or false.
bool readNumber(const std::string &word, std::uint64_t &value);

namespace record {

// The record is text, a line an event, as the annotator saw them in order:
//   O N S\tOP  origin N (1, 2, ... in order): statement S, or none, and
//              the operation OP that asked
//   +SIZE N    a block of SIZE bytes allocated by origin N (0: not known):
//              block 1, 2, ... in order
//   -ID N      block ID freed by origin N
//   L          a line of std::cout ended: its window ends with its last
//              character, and what came after stands in the next
//   T TEXT     that line's text, its first bytes
//   X          the program reached its end: the last window ends
// It starts with a line that names the form, and a record without its X is
// that of a program that ended before its exit step.
constexpr char header[] = "heap record 2";

// The bytes of a line's text that the record keeps: the views show less.
constexpr std::size_t textKept = 256;

enum class Kind : char {
    origin = 'O',
    allocated = '+',
    freed = '-',
    line = 'L',
    text = 'T',
    exit = 'X'
};

// A block's ID is the count of blocks allocated up to it, which the reader
// keeps. An origin's statement is in `text`, its operation in `operation`.
struct Event {
    Kind kind = Kind::exit;
    std::uint64_t id = 0;
    std::uint64_t size = 0;
    Origin origin = 0;
    std::string text;
    std::string operation;
};

// Writes events into a buffer of its own and hands it to `out` when full
// and at each flush; never allocates, so that the annotator may call it
// from operator new.
class Writer {
public:
    using Out = void (*)(const char *bytes, std::size_t count);
    // Constant, so that it is ready before any constructor allocates.
    constexpr explicit Writer(Out out) : out_(out), data_(buffer_.data()) {}
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;
    ~Writer() = default;

    void origin(Origin number, const char *statement, const char *operation);
    void allocated(std::uint64_t size, Origin origin);
    void freed(std::uint64_t id, Origin origin);
    // A line's end, with its text: the L and T go before the events held
    // since its last character, which stand in the next window.
    void lineEnded(const char *text, std::size_t count);
    void exited();
    // From now, events are held until `release`, which leaves them where
    // they are, or a line's end; where they fill the buffer, it grows, from
    // malloc, until the next flush that holds none; where malloc has no
    // room, the writer releases them itself, and `holding` says so.
    void hold();
    void release() { held_ = npos; }
    [[nodiscard]] bool holding() const { return held_ != npos; }
    void flush();
    // Forgets what the buffer holds, unwritten: a fork's child does so, as
    // that is the parent's to write.
    void drop();

private:
    static constexpr std::size_t npos = ~std::size_t{0};
    static constexpr std::size_t eventRoom = 2 * (nameRoom + 24);
    char *room(std::size_t count);
    bool grow(std::size_t count);
    void shrink();
    void done(const char *end);
    void event(char kind, std::uint64_t first, Origin second);

    Out out_;
    std::array<char, std::size_t{1} << 20U> buffer_{};
    char *data_;
    std::size_t size_ = buffer_.size();
    std::size_t used_ = 0;
    std::size_t held_ = npos;
};

// Reads a record event by event, in bounded memory whatever its size.
// Throws std::runtime_error, naming the line, on a line it cannot read, a
// free of a block not yet allocated, an origin not yet named or named out of
// turn, a line without its text, or an event after the exit.
class Reader {
public:
    explicit Reader(std::istream &in);
    bool next(Event &event);
    std::uint64_t lineNumber() const { return lineNumber_; }

private:
    bool readLine();
    void readOrigin(Event &event, const std::string &rest);
    void readBlock(Event &event, const std::string &rest, std::uint64_t &number);
    [[nodiscard]] std::runtime_error fault(const std::string &what) const;

    std::istream &in_;
    std::uint64_t lineNumber_ = 0;
    std::uint64_t allocated_ = 0;
    Origin origins_ = 0;
    bool exited_ = false;
    bool untold_ = false; // a line began, and its text has not come
    std::string line_;
};

} // namespace record
} // namespace heap

#endif
