// Draws an explained program's heap as an SVG picture, from what the
// annotator wrote: one row for each line the program printed, and one for
// its exit; each block a bar from the row of the step that allocated it to
// the row of the step that freed it, as wide as its size allows; and the
// bytes in use after each line. It reads both streams of one run, in one
// file, in the order they were written: each annotation follows the line
// it stands under, and any other text (the program's own standard error)
// is passed over.
//
// Usage: heap_picture NAME BOTH_STREAMS_FILE SVG_FILE
//
// The picture depends on the annotations alone, its coordinates are whole
// pixels, and so a run gives the same bytes wherever it is drawn.
#include "record.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// One +N or -N of an annotation's list: a block allocated, or a block freed
// that was allocated under the line `from` (the same line when it says
// no other).
struct Event {
    bool freed = false;
    std::size_t size = 0;
    std::size_t from = 0;
};

// One annotation: the line it stands under, its totals, the blocks it
// lists in order, and how many it allocated and does not list.
struct Row {
    std::string line;
    std::size_t allocatedBlocks = 0;
    long long allocatedBytes = 0;
    long long freedBytes = 0;
    std::vector<Event> events;
    std::string list;         // the blocks as the annotation lists them
    std::size_t unlisted = 0; // blocks allocated that the list leaves out
};

struct Block {
    std::size_t size = 0;
    std::size_t from = 0;      // the row whose step allocated it
    std::size_t fromEvent = 0; // its place in that row's list
    std::size_t to = 0;        // the row whose step freed it; 0 while in use
    std::size_t toEvent = 0;
};

struct Heap {
    std::vector<Row> rows; // the program's lines, then the exit, if annotated
    bool exited = false;
    std::vector<std::string> said; // what the annotator said instead of counts
    std::vector<Block> blocks;
    std::size_t notDrawn = 0; // blocks the annotations only count
    bool guessed = false;     // a block freed is one of several it may be
};

template <typename... Parts> [[noreturn]] void fail(const Parts &...parts)
{
    ((std::cerr << "heap_picture: ") << ... << parts) << '\n';
    std::exit(1);
}

bool startsWith(const std::string &text, const std::string &start)
{
    return text.compare(0, start.size(), start) == 0;
}

std::size_t number(const std::string &text, const std::string &where)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        fail(where, ": '", text, "' is not a number");
    }
    return static_cast<std::size_t>(std::stoull(text));
}

// "untouched", or "allocated N blocks N bytes   freed N blocks N bytes",
// then the list of blocks and " and K more"; false for any other text.
bool readCounts(const std::string &text, Row &row, const std::string &where)
{
    std::istringstream words(text);
    std::string word;
    words >> word;
    if (word == "untouched") {
        return true;
    }
    if (word != "allocated") {
        return false;
    }
    std::string blocks;
    std::string bytes;
    std::string unit;
    words >> blocks >> unit >> bytes >> unit;
    row.allocatedBlocks = number(blocks, where);
    row.allocatedBytes = static_cast<long long>(number(bytes, where));
    words >> word >> blocks >> unit >> bytes >> unit;
    if (word != "freed") {
        fail(where, ": no count of the blocks freed");
    }
    row.freedBytes = static_cast<long long>(number(bytes, where));
    std::getline(words >> std::ws, row.list);
    words.clear();
    words.str(row.list);
    while (words >> word) {
        if (word == "and") {
            break; // " and K more": the totals count those
        }
        Event event;
        event.freed = word[0] == '-';
        if (word[0] != '+' && word[0] != '-') {
            fail(where, ": '", word, "' is no block");
        }
        const std::size_t at = word.find('@');
        event.size = number(word.substr(1, at == std::string::npos ? at : at - 1), where);
        // Without "@L", this row, which the caller knows.
        event.from = at == std::string::npos ? 0 : number(word.substr(at + 1), where);
        row.events.push_back(event);
    }
    const auto listed = static_cast<std::size_t>(std::count_if(
        row.events.begin(), row.events.end(), [](const Event &e) { return !e.freed; }));
    row.unlisted = row.allocatedBlocks > listed ? row.allocatedBlocks - listed : 0;
    return true;
}

Heap read(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        fail("cannot read ", path);
    }
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    Heap heap;
    std::string line;
    std::string before; // the last line that is not an annotation
    std::size_t lineNumber = 0;
    std::istringstream lines(text);
    while (std::getline(lines, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::string where = path + ":" + std::to_string(lineNumber);
        const bool atExit = startsWith(line, heap::exitLabel);
        if (!atExit && !startsWith(line, heap::lineLabel)) {
            before = line;
            continue;
        }
        if (heap.exited) {
            continue; // a second word at exit says no more of the heap
        }
        Row row;
        row.line = atExit ? std::string() : before;
        before.clear();
        // Words in place of the counts are shown as they are said.
        if (!readCounts(line.substr(heap::labelWidth), row, where)) {
            heap.said.push_back(
                (atExit ? std::string("At exit: ")
                        : "Under line " + std::to_string(heap.rows.size() + 1) + ": ") +
                line.substr(heap::labelWidth));
        }
        heap.exited = atExit;
        heap.rows.push_back(row);
    }
    return heap;
}

// Follows each block from its row to the row that freed it. A block freed
// that was only counted where it was allocated is counted here too.
void follow(Heap &heap)
{
    // The blocks in use, by the line they came under and their size, the
    // first allocated first: the one a free of that size from that line
    // is taken to be, as the annotations do not say which of them it is.
    std::map<std::pair<std::size_t, std::size_t>, std::deque<std::size_t>> inUse;
    for (std::size_t r = 1; r <= heap.rows.size(); ++r) {
        Row &row = heap.rows[r - 1];
        heap.notDrawn += row.unlisted;
        for (std::size_t e = 0; e < row.events.size(); ++e) {
            Event &event = row.events[e];
            if (event.from == 0) {
                event.from = r;
            }
            std::deque<std::size_t> &same = inUse[{event.from, event.size}];
            if (!event.freed) {
                same.push_back(heap.blocks.size());
                heap.blocks.push_back(Block{event.size, r, e, 0, 0});
            } else if (!same.empty()) {
                heap.guessed = heap.guessed || same.size() > 1;
                heap.blocks[same.front()].to = r;
                heap.blocks[same.front()].toEvent = e;
                same.pop_front();
            } else if (event.from > r || heap.rows[event.from - 1].unlisted == 0) {
                fail("line ", r, " frees a block of ", event.size, " bytes from line ", event.from,
                     ", which allocated none in use");
            }
        }
    }
}

// The code point that the UTF-8 bytes at text[at] start, and how many bytes
// it takes; none (length 0) where they are no code point: a stray or a
// missing continuation byte, a longer form than the code point needs, half
// of a surrogate pair, or past U+10FFFF.
struct CodePoint {
    unsigned long value = 0;
    std::size_t length = 0;
};

CodePoint decode(const std::string &text, std::size_t at)
{
    const auto byte = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    if (byte < 0x80) {
        length = 1;
    } else if (byte >= 0xC0 && byte < 0xE0) {
        length = 2;
    } else if (byte >= 0xE0 && byte < 0xF0) {
        length = 3;
    } else if (byte >= 0xF0 && byte < 0xF8) {
        length = 4;
    }
    if (length == 0 || at + length > text.size()) {
        return {};
    }
    constexpr std::array<unsigned long, 5> leadBits{0, 0x7F, 0x1F, 0x0F, 0x07};
    constexpr std::array<unsigned long, 5> least{0, 0, 0x80, 0x800, 0x10000};
    unsigned long value = byte & leadBits.at(length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) {
            return {};
        }
        value = (value << 6) | (next & 0x3FUL);
    }
    if (value < least.at(length) || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) {
        return {};
    }
    return {value, length};
}

// The program's text as XML text: markup characters escaped, a tab as a
// space, and "?" for what XML cannot hold or is no character: control
// characters, U+FFFE and U+FFFF, and each byte that starts no code point.
// At most `limit` characters, the last three "..." when it is cut.
std::string xmlText(const std::string &text, std::size_t limit)
{
    std::vector<std::string> characters;
    for (std::size_t i = 0; i < text.size();) {
        const CodePoint point = decode(text, i);
        const unsigned long c = point.value;
        std::string character = text.substr(i, point.length);
        if (point.length == 0 || (c < 0x20 && c != '\t') || (c >= 0x7F && c < 0xA0) ||
            c == 0xFFFE || c == 0xFFFF) {
            character = "?";
        } else if (c == '&') {
            character = "&amp;";
        } else if (c == '<') {
            character = "&lt;";
        } else if (c == '>') {
            character = "&gt;";
        } else if (c == '\t') {
            character = " ";
        }
        characters.push_back(character);
        i += std::max<std::size_t>(point.length, 1);
    }
    if (characters.size() > limit) {
        characters.resize(limit - 3);
        characters.insert(characters.end(), 3, ".");
    }
    std::string xml;
    for (const std::string &character : characters) {
        xml += character;
    }
    return xml;
}

template <typename Count> std::string plural(Count count, const char *word)
{
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// How many characters xmlText shows of the text.
std::size_t characterCount(const std::string &text)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size();
         i += std::max<std::size_t>(decode(text, i).length, 1)) {
        ++count;
    }
    return count;
}

// Colours for the lines that allocate, in the order they first do, and
// again from the first: distinct for those who see colours differently too.
const std::array<const char *, 8> palette{"#4e79a7", "#f28e2b", "#59a14f", "#b07aa1",
                                          "#e15759", "#76b7b2", "#edc948", "#9c755f"};

// What the picture shows, said once above it, for one who reads it cold;
// the last only where a row frees one of several blocks it may be.
const std::array<const char *, 5> legend{
    "Each row is what the heap saw just before its line was printed: blocks allocated (+N bytes) "
    "and freed (-N, or -N@L if from line L).",
    "Each bar is one block, as wide as its size: it starts in the row that allocated it and ends, "
    "dark, in the row that freed it.",
    "A bar with no dark end was still in use when the program ended. A row where no bar starts or "
    "ends left the heap as it was.",
    "Each row that allocates gives its bars the next of 8 colours, in turn, so that neighbouring "
    "rows' blocks stand apart.",
    "Of blocks of one size from one row, the picture cannot tell which a later row freed: it ends "
    "them in the order they were allocated.",
};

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

using Attributes = std::initializer_list<std::pair<const char *, std::string>>;

// One element: <NAME ATTRIBUTES>TEXT</NAME>, or <NAME ATTRIBUTES/> without
// text; TEXT is markup already.
std::string element(const char *name, Attributes attributes, const std::string &text = {})
{
    std::string xml = std::string("<") + name;
    for (const auto &attribute : attributes) {
        xml += std::string(" ") + attribute.first + "=\"" + attribute.second + '"';
    }
    return text.empty() ? xml + "/>" : xml + ">" + text + "</" + name + ">";
}

std::string px(long value)
{
    return std::to_string(value);
}

// Where each row and each block's column stands.
struct Layout {
    std::size_t legendLines = 0;
    long firstRow = 0; // under the legend and the columns' heads
    std::size_t lineCharacters = fewestCharacters;
    long blocksLeft = 0;
    std::vector<long> top;    // of each row, from 1
    std::vector<long> height; // of each row, from 1
    long bottom = 0;
    std::size_t drawn = 0; // the blocks that have room
    std::vector<long> columnLeft;
    std::vector<long> columnWidth;
};

// A row is as tall as the blocks it lists need to be told apart. The lines
// are shown whole, up to a point; the blocks take the room left, each
// block a column, in the order they were allocated, as wide as its share
// of all the blocks' bytes and no narrower than can be seen: those that do
// not fit are left out, and said to be.
Layout layOut(const Heap &heap)
{
    Layout layout;
    layout.legendLines = legend.size() - (heap.guessed ? 0 : 1);
    layout.firstRow = legendTop + (legendLine * static_cast<long>(layout.legendLines)) + 22;
    const std::size_t rowCount = heap.rows.size();
    layout.top.assign(rowCount + 1, layout.firstRow);
    layout.height.assign(rowCount + 1, 0);
    for (std::size_t r = 1; r <= rowCount; ++r) {
        const Row &row = heap.rows[r - 1];
        const auto events = static_cast<long>(std::min<std::size_t>(row.events.size(), 12));
        // A step with blocks has room above its line for their list.
        layout.height[r] = events == 0 ? 18 : std::max(32L, 10 * (events + 1));
        layout.top[r] = r == 1 ? layout.firstRow : layout.top[r - 1] + layout.height[r - 1];
        layout.lineCharacters = std::max(layout.lineCharacters, characterCount(row.line));
    }
    layout.bottom = layout.top[rowCount] + layout.height[rowCount];
    layout.lineCharacters = std::min(layout.lineCharacters, mostCharacters);
    layout.blocksLeft = lineLeft + characterWidth * static_cast<long>(layout.lineCharacters) + 12;
    const long blocksWidth = bytesLeft - 16 - layout.blocksLeft;

    const auto most = static_cast<std::size_t>(blocksWidth / (narrowest + gap));
    layout.drawn = std::min(heap.blocks.size(), most);
    const std::size_t drawn = layout.drawn;
    std::vector<long> &columnWidth = layout.columnWidth;
    columnWidth.assign(drawn, narrowest);
    // Those at the narrowest take their room first; the others share the
    // rest by size. A few rounds settle which are which.
    for (int round = 0; round < 4; ++round) {
        long room = blocksWidth - (gap * static_cast<long>(drawn));
        long long shared = 0;
        for (std::size_t b = 0; b < drawn; ++b) {
            if (round > 0 && columnWidth[b] == narrowest) {
                room -= narrowest;
            } else {
                shared += static_cast<long long>(heap.blocks[b].size);
            }
        }
        for (std::size_t b = 0; b < drawn && shared > 0; ++b) {
            if (round == 0 || columnWidth[b] > narrowest) {
                const long long share = static_cast<long long>(heap.blocks[b].size) * room / shared;
                columnWidth[b] = std::max(narrowest, static_cast<long>(share));
            }
        }
    }
    layout.columnLeft.assign(drawn, layout.blocksLeft);
    for (std::size_t b = 1; b < drawn; ++b) {
        layout.columnLeft[b] = layout.columnLeft[b - 1] + columnWidth[b - 1] + gap;
    }
    return layout;
}

// Where a step stands: "under line N", or "at exit".
std::string under(const Heap &heap, std::size_t row)
{
    if (heap.exited && row == heap.rows.size()) {
        return "at exit";
    }
    return "under line " + std::to_string(row);
}

void drawHeading(const std::string &name, const Layout &layout, std::ostream &svg)
{
    svg << element("text", {{"x", "10"}, {"y", "22"}, {"font-size", "15"}, {"font-weight", "bold"}},
                   xmlText(name, 200) + ": the heap's blocks, line by line")
        << '\n';
    for (std::size_t k = 0; k < layout.legendLines; ++k) {
        svg << element("text",
                       {{"x", "10"}, {"y", px(legendTop + (legendLine * static_cast<long>(k)))}},
                       legend.at(k))
            << '\n';
    }
    const std::string headsY = px(layout.firstRow - 16);
    svg << element("g", {{"font-weight", "bold"}},
                   element("text", {{"x", px(lineLeft)}, {"y", headsY}}, "line printed") +
                       element("text", {{"x", px(layout.blocksLeft)}, {"y", headsY}},
                               "blocks (bytes)") +
                       element("text", {{"x", px(bytesLeft)}, {"y", headsY}}, "bytes in use"))
        << '\n';
}

// The program's lines, every other row shaded and each one's top and the
// last one's bottom ruled, so that a row is read across, and a step's blocks with the line below
// them.
void drawLines(const Heap &heap, const Layout &layout, std::ostream &svg)
{
    const auto rule = [](long y) {
        return element(
            "rect",
            {{"x", "0"}, {"y", px(y)}, {"width", px(width)}, {"height", "1"}, {"fill", "#d8d8d8"}});
    };
    const std::size_t rowCount = heap.rows.size();
    for (std::size_t r = 1; r <= rowCount; ++r) {
        if (r % 2 == 0) {
            svg << element("rect", {{"x", "0"},
                                    {"y", px(layout.top[r])},
                                    {"width", px(width)},
                                    {"height", px(layout.height[r])},
                                    {"fill", "#f0f0f0"}});
        }
        svg << rule(layout.top[r]) << '\n';
    }
    // And under the last, so that each row is seen whole.
    svg << rule(layout.bottom) << '\n';
    std::string lines;
    for (std::size_t r = 1; r <= rowCount; ++r) {
        const std::string baseline = px(layout.top[r] + layout.height[r] - 5);
        const std::string &line = heap.rows[r - 1].line;
        if (!heap.rows[r - 1].list.empty()) {
            lines += element("text",
                             {{"x", px(lineLeft)},
                              {"y", px(layout.top[r] + 11)},
                              {"font-size", "9"},
                              {"fill", "#777777"}},
                             xmlText(heap.rows[r - 1].list, layout.lineCharacters * 10 / 9)) +
                     '\n';
        }
        if (heap.exited && r == rowCount) {
            lines += element("text",
                             {{"x", px(lineLeft)},
                              {"y", baseline},
                              {"font-family", "sans-serif"},
                              {"font-style", "italic"}},
                             "at exit");
        } else if (line.empty()) {
            lines += element("text",
                             {{"x", px(lineLeft)},
                              {"y", baseline},
                              {"font-family", "sans-serif"},
                              {"font-style", "italic"},
                              {"fill", "#666666"}},
                             "(an empty line)");
        } else {
            lines +=
                element("text", {{"x", px(lineLeft)}, {"y", baseline}, {"xml:space", "preserve"}},
                        xmlText(line, layout.lineCharacters));
        }
        if (heap.exited && r == rowCount) {
            lines += '\n';
            continue;
        }
        lines += element("text",
                         {{"x", px(numberRight)},
                          {"y", baseline},
                          {"text-anchor", "end"},
                          {"fill", "#666666"}},
                         std::to_string(r)) +
                 '\n';
    }
    svg << element("g", {{"font-family", "monospace"}, {"font-size", "10"}}, '\n' + lines) << '\n';
}

// The blocks, each size above its column where it fits, each bar titled
// with its size and its lines, to be read back.
void drawBlocks(const Heap &heap, const Layout &layout, std::ostream &svg)
{
    std::vector<std::size_t> colourOf(heap.rows.size() + 1, 0);
    std::size_t colours = 0;
    const auto at = [&](std::size_t r, std::size_t event) {
        const auto events = static_cast<long>(heap.rows[r - 1].events.size());
        return layout.top[r] + (layout.height[r] * (static_cast<long>(event) + 1) / (events + 1));
    };
    for (std::size_t b = 0; b < layout.drawn; ++b) {
        const Block &block = heap.blocks[b];
        const long left = layout.columnLeft[b];
        const long columnWidth = layout.columnWidth[b];
        if (colourOf[block.from] == 0) {
            colourOf[block.from] = ++colours;
        }
        const std::string size = std::to_string(block.size);
        if (static_cast<long>(size.size()) * characterWidth <= columnWidth + gap) {
            svg << element("text",
                           {{"x", px(left + (columnWidth / 2))},
                            {"y", px(layout.firstRow - 4)},
                            {"text-anchor", "middle"},
                            {"font-size", "9"},
                            {"fill", "#444444"}},
                           size)
                << '\n';
        }
        const long y = at(block.from, block.fromEvent);
        const long end =
            block.to == 0 ? layout.bottom : std::max(at(block.to, block.toEvent), y + 3);
        const std::string freed =
            block.to == 0 ? "still in use at the end" : "freed " + under(heap, block.to);
        svg << element("rect",
                       {{"x", px(left)},
                        {"y", px(y)},
                        {"width", px(columnWidth)},
                        {"height", px(end - y)},
                        {"fill", palette.at((colourOf[block.from] - 1) % palette.size())}},
                       element("title", {},
                               plural(block.size, "byte") + ", allocated " +
                                   under(heap, block.from) + ", " + freed))
            << '\n';
        if (block.to != 0) {
            svg << element("rect", {{"x", px(left)},
                                    {"y", px(end - 2)},
                                    {"width", px(columnWidth)},
                                    {"height", "2"},
                                    {"fill", "#222222"}})
                << '\n';
        }
    }
}

// The bytes in use after each line, from the annotations' totals, against
// the most at any one time.
void drawBytes(const Heap &heap, const Layout &layout, std::ostream &svg)
{
    const std::size_t rowCount = heap.rows.size();
    std::vector<long long> inUse(rowCount + 1, 0);
    long long peak = 0;
    for (std::size_t r = 1; r <= rowCount; ++r) {
        inUse[r] = inUse[r - 1] + heap.rows[r - 1].allocatedBytes - heap.rows[r - 1].freedBytes;
        peak = std::max(peak, inUse[r]);
    }
    for (std::size_t r = 1; r <= rowCount; ++r) {
        const long barWidth = peak <= 0 ? 0 : static_cast<long>(inUse[r] * bytesBar / peak);
        const long y = layout.top[r] + layout.height[r] - 14;
        const std::string after = heap.exited && r == rowCount
                                      ? std::string("at exit")
                                      : "after line " + px(static_cast<long>(r));
        svg << element("rect",
                       {{"x", px(bytesLeft)},
                        {"y", px(y)},
                        {"width", px(std::max(barWidth, 1L))},
                        {"height", "10"},
                        {"fill", "#8c8c8c"}},
                       element("title", {}, after + ": " + plural(inUse[r], "byte") + " in use"))
            << element("text", {{"x", px(width - 12)}, {"y", px(y + 9)}, {"text-anchor", "end"}},
                       std::to_string(inUse[r]))
            << '\n';
    }
}

// What the picture leaves out, or what the annotations did not say.
std::vector<std::string> notesOn(const Heap &heap, const Layout &layout)
{
    std::vector<std::string> notes;
    if (heap.notDrawn > 0) {
        notes.push_back(plural(heap.notDrawn, "block") +
                        " that the annotations only count, past the first dozen of a line, are "
                        "not drawn; the bytes in use count them.");
    }
    if (layout.drawn < heap.blocks.size()) {
        notes.push_back("The first " + plural(layout.drawn, "block") + " are drawn; " +
                        std::to_string(heap.blocks.size() - layout.drawn) +
                        " more have no room, and are not.");
    }
    if (heap.rows.empty()) {
        notes.emplace_back("Nothing was annotated: the program wrote no line.");
    } else if (!heap.exited) {
        notes.emplace_back("There is no annotation at exit: the program ended before it.");
    }
    notes.insert(notes.end(), heap.said.begin(), heap.said.end());
    return notes;
}

void draw(const Heap &heap, const std::string &name, std::ostream &svg)
{
    const Layout layout = layOut(heap);
    const std::vector<std::string> notes = notesOn(heap, layout);
    const std::string height = px(layout.bottom + 18 + (16 * static_cast<long>(notes.size())));
    svg << R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" << width << R"(" height=")"
        << height << R"(" viewBox="0 0 )" << width << ' ' << height
        << R"(" font-family="sans-serif" font-size="11">)" << '\n'
        << element("title", {}, xmlText(name, 200) + ": the heap's blocks, line by line") << '\n'
        << element("rect", {{"width", px(width)}, {"height", height}, {"fill", "#ffffff"}}) << '\n';
    drawHeading(name, layout, svg);
    drawLines(heap, layout, svg);
    drawBlocks(heap, layout, svg);
    drawBytes(heap, layout, svg);
    long y = layout.bottom + 18;
    for (const std::string &note : notes) {
        svg << element("text", {{"x", "10"}, {"y", px(y)}}, xmlText(note, 200)) << '\n';
        y += 16;
    }
    svg << "</svg>\n";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::cerr << "usage: heap_picture NAME BOTH_STREAMS_FILE SVG_FILE\n";
        return 2;
    }
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        Heap heap = read(args[1]);
        follow(heap);
        std::ostringstream svg;
        draw(heap, args[0], svg);
        std::ofstream file(args[2], std::ios::binary);
        file << svg.str();
        file.close();
        if (!file) {
            fail("cannot write ", args[2]);
        }
    } catch (const std::exception &error) {
        fail(error.what());
    }
    return 0;
}
