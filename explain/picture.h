// The picture of an explained program's heap, drawn from the record of
// every block: its rows and blocks as read, their places, and the SVG.
#ifndef EXPLAIN_PICTURE_H
#define EXPLAIN_PICTURE_H

#include "record.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace picture {

// The lines drawn one by one; those past them are drawn as one row, for a
// picture that is read, not scrolled.
constexpr std::uint64_t linesApart = 40;

// What the heap saw under one line, under the lines past those drawn apart,
// or from the last line's start to the exit (or to the record's end, for a
// program that ended before its exit).
struct Row {
    enum class Kind { lines, exit, end };
    Kind kind = Kind::lines;
    std::uint64_t first = 0; // the lines it stands under
    std::uint64_t last = 0;
    std::string text;            // the first line's text, as the record keeps it
    heap::Window window;         // for the list of blocks beside its line
    std::uint64_t firstStep = 0; // the first of its allocations and frees, counted from 0
    std::uint64_t steps = 0;
    std::uint64_t inUse = 0; // bytes in use after it
    std::uint64_t most = 0;  // the most in use just after one of its steps
};

// The `to` of blocks never freed.
constexpr std::size_t stillInUse = std::numeric_limits<std::size_t>::max();

// One block, the steps that allocated and freed it, and the code that did.
struct Member {
    std::uint64_t id = 0;
    std::uint64_t size = 0;
    std::uint64_t allocated = 0;
    std::uint64_t freed = 0;
    heap::Origin allocatedBy = 0;
    heap::Origin freedBy = 0;
};

// The origins of a group's blocks, each once, in the record's order.
using Origins = std::vector<heap::Origin>;

// The blocks of one life: allocated under one row and freed under one, or
// never. Each is kept while they are few enough to draw one by one.
constexpr std::size_t keptMost = 128;
struct Group {
    std::size_t from = 0;
    std::size_t to = stillInUse;
    std::uint64_t count = 0;
    std::uint64_t bytes = 0;
    std::uint64_t firstId = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t firstAllocated = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t lastFreed = 0;
    std::vector<Member> members; // in the order allocated; empty once past keptMost
    Origins allocatedBy;
    Origins freedBy;

    void add(const Member &member);
    void add(const Group &other);
    [[nodiscard]] bool kept() const { return count <= keptMost; }
};

// An origin as the record names it: the statement, empty for the
// runtime's own blocks, and the operation.
struct Place {
    std::string statement;
    std::string operation;
};

struct Heap {
    std::vector<Row> rows;     // the lines, then the exit or the end
    std::vector<Group> groups; // in the order of their first blocks
    std::vector<Place> places; // origin N's at N - 1
    std::uint64_t lines = 0;
    bool exited = false;
    bool named = false; // some block's origin is known
};

// What a title says of the code of `origins` after "by": one origin's
// statement and operation, "vector_demo/main.cpp:9 in 2 operations", or
// "3 statements"; empty where none is known.
std::string byWords(const Heap &heap, const Origins &origins);
// The statement a colour stands for: an origin's statement, or for the
// runtime's own blocks its operation; empty where the origin is not known.
std::string statementOf(const Heap &heap, heap::Origin origin);

// Reads a record to its exit; throws std::runtime_error, naming the line of
// the record, where it cannot be a run's.
Heap read(std::istream &record);

// Merges the rows from `first` to the last before the exit (or end) into one.
void mergeRows(Heap &heap, std::size_t first);

// A row's blocks as the text under its line lists them ("+24 -8@2"), as
// many as fit in `limit` characters, and then "and K more" for the rest, as
// the text says of those past its first 12.
std::string listOf(const heap::Window &window, std::size_t limit);

// "at exit" or "at the end" for the last row; null for a row of lines.
const char *endWords(const Row &row);

// Where a row stands: "under line 3", "under lines 40 to 90", "at exit",
// "at the end"; and after it: "after line 3", and so on.
std::string under(const Row &row);
std::string after(const Row &row);

// One column of bars: a block of a group, or the whole group.
constexpr std::size_t wholeGroup = std::numeric_limits<std::size_t>::max();
struct Column {
    const Group *group = nullptr;
    std::size_t member = wholeGroup;
    std::uint64_t firstId = 0;
    std::uint64_t bytes = 0;
    long left = 0;
    long width = 0;
};

// A colour of the key and the statement it stands for, with the
// operations of the blocks of that colour; the neutral colour's words name
// the statements past the palette's, and say where it stands for bars of
// several statements or of code not known.
struct KeyEntry {
    std::string colour;
    std::string words;
};

struct Layout {
    std::size_t legendLines = 0;
    std::vector<KeyEntry> key;        // under the legend
    std::vector<std::string> colours; // of each column
    long keyTop = 0;
    long firstRow = 0; // under the legend, the key and the columns' heads
    std::size_t lineCharacters = 0;
    long blocksLeft = 0;
    std::vector<long> top; // of each row
    std::vector<long> height;
    long bottom = 0;
    std::vector<Column> columns;
    bool aggregates = false;
    std::uint64_t peak = 0; // the most in use at any time
};

// Lays the heap out, merging the last line rows where even one bar for
// each life of blocks leaves too little room for the columns.
Layout layOut(Heap &heap);

// Where a step of a row stands, between the row's top and bottom.
long stepY(const Layout &layout, std::size_t r, const Row &row, std::uint64_t step);

void draw(const Heap &heap, const Layout &layout, const std::string &name, std::ostream &svg);

// The layout, in pixels: the program's lines on the left, the blocks in
// the middle, the bytes in use on the right.
constexpr long width = 800;
constexpr long numberRight = 28;
constexpr long lineLeft = 34;
constexpr long characterWidth = 6; // of the monospace font at 10 pixels
constexpr std::size_t fewestCharacters = 24;
constexpr std::size_t mostCharacters = 60;
constexpr long gap = 2;
constexpr long narrowest = 3;
constexpr long bytesLeft = 672;
constexpr long bytesBar = 56;
constexpr long legendTop = 40;
constexpr long legendLine = 14;

// The legend's lines, the last only where some bars stand for many blocks;
// the colours' line says what they stand for, statements where `named`.
std::size_t legendLines(bool aggregates);
const char *legendText(std::size_t k, bool named);

// Each column's colour, and the key that names them: by statement where the
// record names origins, else by the row that allocated, with no key.
void colourColumns(const Heap &heap, Layout &layout);
constexpr long keyLine = 14;

// A row's text as shown, and how many characters that is; and the words
// of a row with no one line of its own.
std::string shownLine(const Row &row);
std::string rowWords(const Row &row);
std::size_t characterCount(const std::string &text);

// Text as XML text, at most `limit` characters, the last three "..." when
// it is cut.
std::string xmlText(const std::string &text, std::size_t limit);

// value * by / over, rounded down, without overflow for by small.
std::uint64_t scaled(std::uint64_t value, std::uint64_t by, std::uint64_t over);

template <typename Count> std::string plural(Count count, const char *word)
{
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

} // namespace picture

#endif
