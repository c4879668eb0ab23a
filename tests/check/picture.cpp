// heap_check picture RECORD SVG: checks a picture that heap_picture drew
// against the record it was drawn from, read on its own: every block drawn
// where the record has it, by a bar of its own or in a bar that counts it;
// the rows ruled and the bytes in use after and most during each; the bars
// in use adding up to those bytes; each bar's title naming the code that
// allocated and freed its blocks, its colour that of its statement, which
// the key names; each line's text, and its list, the record's or its
// first blocks and how many more; valid XML.
#include "check.h"
#include "record.h"
#include "svg.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <numeric>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace {

// A count of the record as a place in a table, where size_t is narrower.
std::size_t place(std::uint64_t count)
{
    return static_cast<std::size_t>(count);
}

using Origin = heap::Origin;
using Origins = std::set<Origin>;

struct Block {
    std::uint64_t id = 0;
    std::uint64_t size = 0;
    std::uint64_t from = 0; // the window it was allocated in
    std::uint64_t to = 0;   // the window it was freed in, 0 where never
    Origin allocatedBy = 0;
    Origin freedBy = 0;
    bool drawn = false;
};

// An origin's statement, empty for the runtime's own blocks, and operation.
struct Place {
    std::string statement;
    std::string operation;
};

// The record, window by window: window K stands under line K, the last
// (lines + 1) at exit, or at the end where the record has no exit.
struct Run {
    std::uint64_t lines = 0;
    bool exited = false;
    bool named = false;        // some block's origin is known
    std::vector<Place> places; // origin N's at N - 1
    std::vector<Block> blocks;
    std::vector<std::uint64_t> inUse{0}; // after each window, from 1
    std::vector<std::uint64_t> most{0};  // just after one of its allocations
    std::vector<std::string> text{""};
    std::vector<heap::Window> windows{heap::Window{}};
};

Run readRecord(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    heap::record::Reader reader(file);
    Run run;
    heap::record::Event event;
    std::uint64_t inUse = 0;
    const auto open = [&run]() {
        run.inUse.push_back(0);
        run.most.push_back(0);
        run.text.emplace_back();
        run.windows.emplace_back();
        run.windows.back().number = run.windows.size() - 1;
    };
    open();
    while (reader.next(event)) {
        const std::uint64_t window = run.windows.size() - 1;
        switch (event.kind) {
        case heap::record::Kind::origin:
            run.places.push_back(Place{event.text, event.operation});
            break;
        case heap::record::Kind::allocated:
            run.named = run.named || event.origin != 0;
            run.blocks.push_back(Block{event.id, event.size, window, 0, event.origin, 0, false});
            inUse += event.size;
            run.most.back() = std::max(run.most.back(), inUse);
            heap::add(run.windows.back(), event.size, false, window);
            break;
        case heap::record::Kind::freed: {
            if (event.id == 0 || event.id > run.blocks.size() ||
                run.blocks[place(event.id - 1)].to != 0) {
                throw std::runtime_error(path + ": block " + std::to_string(event.id) +
                                         " is freed, which is not in use");
            }
            Block &block = run.blocks[place(event.id - 1)];
            block.to = window;
            block.freedBy = event.origin;
            run.named = run.named || event.origin != 0;
            inUse -= block.size;
            heap::add(run.windows.back(), block.size, true, block.from);
            break;
        }
        case heap::record::Kind::line:
            run.inUse.back() = inUse;
            ++run.lines;
            open();
            break;
        case heap::record::Kind::text:
            run.text.at(place(window - 1)) = event.text;
            break;
        case heap::record::Kind::exit:
            run.exited = true;
            break;
        }
    }
    run.inUse.back() = inUse;
    return run;
}

// A row of the picture, as its bytes in use name it, and where it stands.
struct Row {
    std::string after; // "after line 3", "at exit", ...
    std::string under;
    std::uint64_t first = 0; // its windows
    std::uint64_t last = 0;
    long top = 0;
    long bottom = 0;
    std::uint64_t inUse = 0;
};

// A bar, as its title and fill say, and the origins of the blocks of the
// record it stands for.
struct Bar {
    std::string title;
    std::string fill;
    std::string allocatedBy; // what its title says after "by"
    std::string freedBy;
    Origins allocatedOrigins;
    Origins freedOrigins;
    bool whole = false;
    std::uint64_t count = 1;
    std::uint64_t bytes = 0;
    std::size_t from = 0;
    std::size_t to = 0; // rows.size() where still in use
    long x = 0;
    long y = 0;
    long width = 0;
    long height = 0;
    std::uint64_t firstId = 0;
    bool matched = false;
    std::string found; // what the record has of it
};

std::string plural(std::uint64_t count, const char *word)
{
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// The words the picture gives the code of origins, as heap_picture says it
// gives them: after "by" in a bar's title, one origin's statement and
// operation (the runtime's own blocks their operation alone), one
// statement's "in N operations", or how many statements, those of no known
// origin counted as one; and in the key, a statement and its operations.
std::string statementOf(const Run &run, Origin origin)
{
    if (origin == 0) {
        return {};
    }
    const Place &named = run.places.at(origin - 1);
    return named.statement.empty() ? named.operation : named.statement;
}

std::string byWords(const Run &run, const Origins &origins)
{
    std::set<std::string> statements;
    for (const Origin origin : origins) {
        statements.insert(statementOf(run, origin));
    }
    if (origins.empty() || origins == Origins{0}) {
        return {};
    }
    const Place &last = run.places.at(*origins.rbegin() - 1);
    if (origins.size() == 1) {
        return last.statement.empty() ? last.operation : last.statement + " " + last.operation;
    }
    if (statements.size() == 1 && *origins.begin() != 0 && !last.statement.empty()) {
        return last.statement + " in " + plural(origins.size(), "operation");
    }
    return plural(statements.size(), "statement");
}

std::string keyWords(const Run &run, const std::string &statement, const Origins &origins)
{
    std::string words = statement;
    std::set<std::string> operations;
    for (const Origin origin : origins) {
        const Place &named = run.places.at(origin - 1);
        if (named.statement.empty()) {
            return statement;
        }
        if (operations.insert(named.operation).second) {
            words += (operations.size() == 1 ? " " : ", ") + named.operation;
        }
    }
    return words;
}

// The words of the neutral colour, for what no colour of its own names:
// the statements past the palette's (the first three, then how many more),
// bars of blocks from several statements, and blocks of no known code.
const std::vector<std::string> greyWords{"other statements (",
                                         "bars of blocks from several statements",
                                         "blocks whose code is not known"};

std::string greyOf(const std::vector<std::string> &others, bool several, bool unknown)
{
    std::vector<std::string> parts;
    if (!others.empty()) {
        std::string named = greyWords[0];
        for (std::size_t k = 0; k < others.size() && k < 3; ++k) {
            named += (k == 0 ? "" : ", ") + others[k];
        }
        named += others.size() > 3 ? " and " + std::to_string(others.size() - 3) + " more" : "";
        parts.push_back(named + ")");
    }
    if (several) {
        parts.push_back(greyWords[1]);
    }
    if (unknown) {
        parts.push_back(greyWords[2]);
    }
    std::string words;
    for (const std::string &part : parts) {
        words += (words.empty() ? "" : ", ") + part;
    }
    return words;
}

// The text the picture shows for a line: each character XML can hold,
// markup as it is, a tab as a space, and "?" for the rest, byte by byte.
std::string shown(const std::string &line)
{
    std::string text = line;
    if (!text.empty() && text.back() == '\r') {
        text.pop_back();
    }
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 0;
        const unsigned long c = svg::decode(text, i, length);
        if (length == 0 || (c < 0x20 && c != '\t') || (c >= 0x7F && c < 0xA0) || c == 0xFFFE ||
            c == 0xFFFF) {
            out += '?';
        } else {
            out += c == '\t' ? std::string(" ") : text.substr(i, length);
        }
        i += std::max<std::size_t>(length, 1);
    }
    return out;
}

// Shown as `expected`, or its beginning, cut with "...".
bool sameOrCut(const std::string &picture, const std::string &expected)
{
    if (picture == expected) {
        return true;
    }
    const std::size_t kept = picture.size() >= 3 ? picture.size() - 3 : 0;
    return picture.size() >= 3 && picture.compare(kept, 3, "...") == 0 && expected.size() > kept &&
           expected.compare(0, kept, picture, 0, kept) == 0;
}

// Whether a row's list in the picture is the record's, or its first blocks
// and then "and K more" for the other K of its BLOCKS, as the text says it.
bool sameOrCounted(const std::string &picture, const std::string &expected, std::uint64_t blocks)
{
    if (picture == expected) {
        return true;
    }
    const auto words = [](const std::string &list) {
        std::vector<std::string> listed;
        std::istringstream in(list);
        for (std::string word; in >> word && word != "and";) {
            listed.push_back(word);
        }
        return listed;
    };
    const std::vector<std::string> drawn = words(picture);
    const std::vector<std::string> whole = words(expected);
    std::string said;
    for (const std::string &word : drawn) {
        said += word + " ";
    }
    said +=
        "and " + std::to_string(blocks - std::min<std::uint64_t>(drawn.size(), blocks)) + " more";
    return drawn.size() < blocks && drawn.size() <= whole.size() &&
           std::equal(drawn.begin(), drawn.end(), whole.begin()) && picture == said;
}

class Check {
public:
    Check(const Run &run, const std::vector<svg::Element> &elements)
        : run_(run), elements_(elements)
    {
    }

    int run()
    {
        readRows();
        if (failures_.empty()) {
            readBars();
            checkBars();
            checkBytes();
            checkTexts();
            checkKey();
        }
        for (const std::string &failure : failures_) {
            std::cerr << "heap_check picture: " << failure << '\n';
        }
        if (!failures_.empty()) {
            return 1;
        }
        std::cout << "heap_check picture: ok: " << plural(run_.blocks.size(), "block") << " in "
                  << plural(bars_.size(), "bar") << ", " << plural(rows_.size(), "row") << '\n';
        return 0;
    }

private:
    void fail(const std::string &what) { failures_.push_back(what); }

    std::vector<const svg::Element *> byClass(const char *name) const
    {
        std::vector<const svg::Element *> found;
        for (const svg::Element &element : elements_) {
            if (element.attribute("class") == name) {
                found.push_back(&element);
            }
        }
        return found;
    }

    [[nodiscard]] std::size_t rowAt(long y) const
    {
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            if (y >= rows_[r].top && y < rows_[r].bottom) {
                return r;
            }
        }
        return rows_.size();
    }

    [[nodiscard]] std::size_t rowOfWindow(std::uint64_t window) const
    {
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            if (window >= rows_[r].first && window <= rows_[r].last) {
                return r;
            }
        }
        return rows_.size();
    }

    [[nodiscard]] std::string span(std::size_t r) const
    {
        return std::to_string(rows_[r].top) + " to " + std::to_string(rows_[r].bottom);
    }

    void readRows();
    bool readRow(const std::string &title, bool last, std::uint64_t next, Row &row);
    void readBars();
    void claim(Bar &bar, std::vector<Block> &blocks) const;
    void checkBars();
    void checkPlaces();
    void checkText(const char *kind);
    void checkBytes();
    void checkTexts();
    // What the bars' colours say: each statement's colours, and the origins
    // of the bars of its own colour; what the grey ones are of.
    struct Colouring {
        std::string grey; // the neutral colour, where the key names it
        std::map<std::string, std::set<std::string>> fills;
        std::map<std::string, Origins> origins;
        std::vector<std::string> others;
        bool several = false;
        bool unknown = false;
        std::set<std::string> used;
    };
    void checkKey();
    void checkColours(const std::map<std::string, std::string> &key);
    void readColours(const std::map<std::string, std::string> &key, Colouring &colouring);
    void checkEntry(const std::string &fill, const std::string &said, const std::string &expected);

    const Run &run_;
    const std::vector<svg::Element> &elements_;
    std::vector<Row> rows_;
    std::vector<Bar> bars_;
    std::vector<std::string> failures_;
};

// The rules, between which the rows stand, and in each row its bytes in
// use, whose title names the lines it stands under; together, the lines
// one to the last and then the exit, or the end.
void Check::readRows()
{
    const std::vector<const svg::Element *> ruleElements = byClass("rule");
    std::vector<long> rules(ruleElements.size());
    std::transform(ruleElements.begin(), ruleElements.end(), rules.begin(),
                   [](const svg::Element *rule) { return rule->number("y"); });
    std::sort(rules.begin(), rules.end());
    std::vector<const svg::Element *> inUse = byClass("in-use");
    std::sort(inUse.begin(), inUse.end(), [](const svg::Element *a, const svg::Element *b) {
        return a->number("y") < b->number("y");
    });
    const std::size_t ruled = rules.empty() ? 0 : rules.size() - 1;
    if (ruled != inUse.size()) {
        fail("the picture rules " + plural(ruled, "row") + ", and shows the bytes in use of " +
             std::to_string(inUse.size()));
        return;
    }
    std::uint64_t next = 1;
    for (std::size_t r = 0; r < inUse.size(); ++r) {
        Row row;
        row.top = rules[r];
        row.bottom = rules[r + 1];
        if (!readRow(inUse[r]->title, r + 1 == inUse.size(), next, row)) {
            return;
        }
        if (row.first != next || row.last < row.first) {
            fail("the picture's row " + std::to_string(r + 1) + " is '" + row.after +
                 "', where the next line is " + std::to_string(next));
            return;
        }
        next = row.last + 1;
        const long y = inUse[r]->number("y");
        const long end = y + inUse[r]->number("height");
        if (y < row.top || end > row.bottom) {
            fail("the bar of the bytes in use " + row.after + " ends at y " + std::to_string(end) +
                 ", outside its row, " + std::to_string(row.top) + " to " +
                 std::to_string(row.bottom));
        }
        rows_.push_back(row);
    }
    if (next != run_.lines + 2) {
        fail("the picture's rows end " + (rows_.empty() ? "before any" : rows_.back().after) +
             ", where the record has " + plural(run_.lines, "line") + " and then " +
             (run_.exited ? "its exit" : "its end"));
    }
}

// A row's lines, and its bytes in use, from the title of those: the exit's
// (or the end's) only last, after the last line.
bool Check::readRow(const std::string &title, bool last, std::uint64_t next, Row &row)
{
    static const std::regex form("(after line (\\d+)|after lines (\\d+) to (\\d+)|at exit|at the "
                                 "end): (\\d+) bytes? in use");
    std::smatch match;
    if (!std::regex_match(title, match, form)) {
        fail("the bytes in use of a row are titled '" + title + "'");
        return false;
    }
    row.after = match[1];
    row.inUse = std::stoull(match[5]);
    if (match[2].matched) {
        row.first = row.last = std::stoull(match[2]);
        row.under = "under line " + std::string(match[2]);
    } else if (match[3].matched) {
        row.first = std::stoull(match[3]);
        row.last = std::stoull(match[4]);
        row.under = "under lines " + std::string(match[3]) + " to " + std::string(match[4]);
    } else {
        row.first = row.last = run_.lines + 1;
        row.under = row.after;
        const char *expected = run_.exited ? "at exit" : "at the end";
        if (row.after != expected || !last || next != run_.lines + 1) {
            fail("the picture has a row '" + row.after + "' after line " +
                 std::to_string(next - 1) + ", where the record has " + plural(run_.lines, "line") +
                 " and then '" + expected + "'");
            return false;
        }
    }
    return true;
}

// Each bar, its title read: "24 bytes, allocated under line 1 by
// main.cpp:4 std::string, freed at exit by ...", or for many blocks "300
// blocks, 7200 bytes in all, allocated ...", where "by" and what follows
// are there only for code the record names.
void Check::readBars()
{
    static const std::regex form(
        "(?:(\\d+) bytes?|(\\d+) blocks?, (\\d+) bytes? in all), allocated "
        "(under lines? \\d+(?: to \\d+)?|at exit|at the end)(?: by (.+?))?, "
        "(?:freed (under lines? \\d+(?: to \\d+)?|at exit|at the end)(?: by (.+))?|"
        "(still in use at the end))");
    std::map<std::string, std::size_t> rowNamed;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        rowNamed[rows_[r].under] = r;
    }
    for (const char *kind : {"block", "blocks"}) {
        for (const svg::Element *element : byClass(kind)) {
            Bar bar;
            bar.title = element->title;
            bar.whole = std::string(kind) == "blocks";
            bar.x = element->number("x");
            bar.y = element->number("y");
            bar.width = element->number("width");
            bar.height = element->number("height");
            std::smatch match;
            if (!std::regex_match(bar.title, match, form) || match[1].matched == bar.whole) {
                fail("the picture draws a bar titled '" + bar.title + "'");
                continue;
            }
            bar.fill = element->attribute("fill");
            bar.count = bar.whole ? std::stoull(match[2]) : 1;
            bar.bytes = std::stoull(bar.whole ? match[3] : match[1]);
            bar.allocatedBy = match[5];
            bar.freedBy = match[7];
            const auto from = rowNamed.find(match[4]);
            const auto to = match[6].matched ? rowNamed.find(match[6]) : rowNamed.end();
            if (from == rowNamed.end() || (match[6].matched && to == rowNamed.end())) {
                fail("the picture draws a bar of " + bar.title + ", which names no row it has");
                continue;
            }
            bar.from = from->second;
            bar.to = match[6].matched ? to->second : rows_.size();
            bars_.push_back(bar);
        }
    }
    std::sort(bars_.begin(), bars_.end(), [](const Bar &a, const Bar &b) { return a.x < b.x; });
}

// The blocks of the record that a bar stands for: for a bar of one, the
// first of its size, rows and origins not yet drawn; for a bar of many, all
// those of its rows left over, whose origins its title must name.
void Check::claim(Bar &bar, std::vector<Block> &blocks) const
{
    std::uint64_t count = 0;
    std::uint64_t bytes = 0;
    for (Block &block : blocks) {
        const std::size_t from = rowOfWindow(block.from);
        const std::size_t to = block.to == 0 ? rows_.size() : rowOfWindow(block.to);
        if (block.drawn || from != bar.from || to != bar.to ||
            (!bar.whole &&
             (block.size != bar.bytes || byWords(run_, {block.allocatedBy}) != bar.allocatedBy ||
              (block.to != 0 && byWords(run_, {block.freedBy}) != bar.freedBy)))) {
            continue;
        }
        block.drawn = true;
        bar.firstId = count == 0 ? block.id : bar.firstId;
        bar.allocatedOrigins.insert(block.allocatedBy);
        if (block.to != 0) {
            bar.freedOrigins.insert(block.freedBy);
        }
        ++count;
        bytes += block.size;
        if (!bar.whole) {
            break;
        }
    }
    const std::string allocatedBy = byWords(run_, bar.allocatedOrigins);
    const std::string freedBy = byWords(run_, bar.freedOrigins);
    bar.matched = count == bar.count && bytes == bar.bytes && allocatedBy == bar.allocatedBy &&
                  freedBy == bar.freedBy;
    bar.found = "no such block";
    if (bar.whole) {
        bar.found = plural(count, "block") + ", " + plural(bytes, "byte");
        bar.found += allocatedBy.empty() ? "" : ", allocated by " + allocatedBy;
        bar.found += freedBy.empty() ? "" : ", freed by " + freedBy;
    }
}

// Each bar stands for blocks of the record of its rows, and every block is
// drawn.
void Check::checkBars()
{
    std::vector<Block> blocks = run_.blocks;
    for (const bool whole : {false, true}) {
        for (Bar &bar : bars_) {
            if (bar.whole == whole) {
                claim(bar, blocks);
                if (!bar.matched) {
                    fail("the picture draws " + bar.title + ", where the record has " + bar.found);
                }
            }
        }
    }
    for (const Block &block : blocks) {
        if (!block.drawn) {
            const std::size_t from = rowOfWindow(block.from);
            const std::size_t to = block.to == 0 ? rows_.size() : rowOfWindow(block.to);
            fail("the record has a block of " + plural(block.size, "byte") + ", allocated " +
                 rows_[from].under + ", " +
                 (to == rows_.size() ? "still in use at the end" : "freed " + rows_[to].under) +
                 ", which the picture does not draw");
        }
    }
    checkPlaces();
}

// Each bar stands in its rows, left of the next allocated and of the bytes
// in use.
void Check::checkPlaces()
{
    long bytesLeft = 0;
    for (const svg::Element *inUse : byClass("in-use")) {
        bytesLeft = bytesLeft == 0 ? inUse->number("x") : std::min(bytesLeft, inUse->number("x"));
    }
    for (std::size_t b = 0; b < bars_.size(); ++b) {
        const Bar &bar = bars_[b];
        const long end = bar.y + bar.height;
        if (rowAt(bar.y) != bar.from) {
            fail("the bar of " + bar.title + " starts at y " + std::to_string(bar.y) +
                 ", outside its row, " + span(bar.from));
        }
        if (bar.to == rows_.size() ? end != rows_.back().bottom : rowAt(end - 1) != bar.to) {
            fail("the bar of " + bar.title + " ends at y " + std::to_string(end) +
                 ", outside its row, " +
                 (bar.to == rows_.size() ? "the bottom, " + std::to_string(rows_.back().bottom)
                                         : span(bar.to)));
        }
        if (bar.x + bar.width > bytesLeft) {
            fail("the bar of " + bar.title + " reaches x " + std::to_string(bar.x + bar.width) +
                 ", into the bytes in use at x " + std::to_string(bytesLeft));
        }
        if (b > 0 && bars_[b - 1].x + bars_[b - 1].width > bar.x) {
            fail("the bar of " + bar.title + " overlaps the bar left of it");
        }
        if (b > 0 && bar.firstId != 0 && bars_[b - 1].firstId > bar.firstId) {
            fail("the bar of " + bar.title + " stands right of one allocated after it");
        }
    }
}

// The bytes in use after each row, and the most during it where that was
// more, are the record's; the bars in use after each row add up to them.
void Check::checkBytes()
{
    std::vector<const svg::Element *> marks = byClass("most");
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const Row &row = rows_[r];
        const std::uint64_t inUse = run_.inUse.at(place(row.last));
        std::uint64_t most = 0;
        for (std::uint64_t w = row.first; w <= row.last; ++w) {
            most = std::max(most, run_.most.at(place(w)));
        }
        if (row.inUse != inUse) {
            fail("the picture shows " + plural(row.inUse, "byte") + " in use " + row.after +
                 ", the record " + std::to_string(inUse));
        }
        const std::uint64_t drawn = std::accumulate(
            bars_.begin(), bars_.end(), std::uint64_t{0}, [r](std::uint64_t sum, const Bar &bar) {
                return bar.from <= r && bar.to > r ? sum + bar.bytes : sum;
            });
        if (drawn != row.inUse) {
            fail("the bars in use " + row.after + " add up to " + plural(drawn, "byte") +
                 ", where the picture shows " + std::to_string(row.inUse));
        }
        std::vector<std::string> said;
        for (const svg::Element *mark : marks) {
            if (rowAt(mark->number("y") + 2) == r) {
                said.push_back(mark->title);
            }
        }
        const std::string expected = row.under + ": at most " + plural(most, "byte") + " in use";
        if (most > inUse && (said.size() != 1 || said[0] != expected)) {
            fail("the picture does not mark '" + expected + "'");
        } else if (most <= inUse && !said.empty()) {
            fail("the picture marks '" + said[0] + "', no more than after the row");
        }
    }
}

// Each line's text as the picture shows it, and the list of the blocks of
// a row of one window, made as the annotator makes it.
void Check::checkTexts()
{
    checkText("line");
    checkText("list");
    // A row of many lines is said to be one.
    const std::vector<const svg::Element *> notes = byClass("note");
    for (const Row &row : rows_) {
        const std::string said = "Lines " + std::to_string(row.first) + " to " +
                                 std::to_string(row.last) + " are drawn as one row";
        if (row.first != row.last &&
            std::none_of(notes.begin(), notes.end(), [&said](const svg::Element *note) {
                return note->text.compare(0, said.size(), said) == 0;
            })) {
            fail("the picture does not say '" + said + "'");
        }
    }
}

void Check::checkText(const char *kind)
{
    const bool line = std::string(kind) == "line";
    std::vector<bool> seen(rows_.size(), false);
    for (const svg::Element *element : byClass(kind)) {
        const std::size_t r = rowAt(element->number("y"));
        if (r == rows_.size() || seen[r] || rows_[r].first != rows_[r].last) {
            fail("the picture has a " + std::string(kind) + " at y " + element->attribute("y") +
                 ", in no row of one line that lacks one");
            continue;
        }
        seen[r] = true;
        const std::uint64_t window = rows_[r].first;
        std::string expected;
        if (line) {
            expected = shown(run_.text.at(place(window)));
            expected = expected.empty() ? "(an empty line)" : expected;
        } else {
            char text[heap::annotationRoom];
            expected.assign(text, heap::formatBlocks(text, run_.windows.at(place(window))));
        }
        const heap::Counts &counts = run_.windows.at(place(window)).counts;
        if (line ? !sameOrCut(element->text, expected)
                 : !sameOrCounted(element->text, expected, counts[0] + counts[2])) {
            fail("the picture shows '" + element->text + "' " + rows_[r].under +
                 ", where the record gives '" + expected + "'");
        }
    }
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const std::uint64_t window = rows_[r].first;
        const bool one = window == rows_[r].last;
        const bool wanted =
            line ? window <= run_.lines : run_.windows.at(place(window)).counts != heap::Counts{};
        if (one && wanted && !seen[r]) {
            fail("the picture shows no " + std::string(kind) + " " + rows_[r].under);
        }
    }
}

// The key, where the record names origins: each swatch's words beside it,
// each colour once; and a note, where it names none but has blocks, that
// this build names no statements.
void Check::checkKey()
{
    const std::vector<const svg::Element *> swatches = byClass("key");
    const std::vector<const svg::Element *> words = byClass("key-words");
    const std::vector<const svg::Element *> notes = byClass("note");
    const std::string unnamed = "This build names no statements";
    const bool saysUnnamed =
        std::any_of(notes.begin(), notes.end(), [&unnamed](const svg::Element *note) {
            return note->text.compare(0, unnamed.size(), unnamed) == 0;
        });
    if (!run_.named) {
        if (!swatches.empty()) {
            fail("the picture has a key, where the record names no block's origin");
        }
        if (!run_.blocks.empty() && !saysUnnamed) {
            fail("the picture does not say '" + unnamed + "'");
        }
        return;
    }
    if (saysUnnamed) {
        fail("the picture says '" + unnamed + "', where the record names origins");
    }
    if (swatches.size() != words.size()) {
        fail("the key has " + plural(swatches.size(), "swatch") + " and the words of " +
             std::to_string(words.size()));
        return;
    }
    std::map<std::string, std::string> key;
    for (std::size_t k = 0; k < swatches.size(); ++k) {
        const svg::Element &swatch = *swatches[k];
        if (!sameOrCut(words[k]->text, swatch.title)) {
            fail("the key shows '" + words[k]->text + "' beside its swatch of '" + swatch.title +
                 "'");
        }
        if (!key.emplace(swatch.attribute("fill"), swatch.title).second) {
            fail("the key gives " + swatch.attribute("fill") + " to '" + swatch.title +
                 "' and to '" + key[swatch.attribute("fill")] + "'");
        }
    }
    checkColours(key);
}

// Each bar coloured as the key names its statement: the bars of one
// statement all in one colour, which the key gives that statement and its
// operations; or in the neutral colour, whose words name the statements so
// coloured and say whether bars of several statements, or of code not
// known, are; and each colour of the key on some bar.
void Check::checkColours(const std::map<std::string, std::string> &key)
{
    Colouring colouring;
    for (const auto &entry : key) {
        for (const std::string &words : greyWords) {
            if (entry.second.compare(0, words.size(), words) == 0) {
                colouring.grey = entry.first;
            }
        }
    }
    readColours(key, colouring);
    for (const auto &statement : colouring.fills) {
        const std::string &fill = *statement.second.begin();
        const std::string expected =
            keyWords(run_, statement.first, colouring.origins[statement.first]);
        if (statement.second.size() > 1) {
            fail("the bars of " + statement.first + " are coloured " + fill + " and " +
                 *statement.second.rbegin());
        } else if (fill != colouring.grey) {
            checkEntry(fill, key.at(fill), expected);
        }
    }
    const std::string &grey = colouring.grey;
    const std::string greyExpected = greyOf(colouring.others, colouring.several, colouring.unknown);
    if (colouring.used.count(grey) != 0) {
        checkEntry(grey, key.at(grey), greyExpected);
    }
    for (const auto &entry : key) {
        if (colouring.used.count(entry.first) == 0) {
            fail("the key names '" + entry.second + "', whose colour no bar has");
        }
    }
}

void Check::checkEntry(const std::string &fill, const std::string &said,
                       const std::string &expected)
{
    if (said != expected) {
        fail("the key gives " + fill + " to '" + said + "', whose bars the record has of '" +
             expected + "'");
    }
}

// Each bar's colour against its blocks' statements: a bar of several, or of
// no known code, must be grey.
void Check::readColours(const std::map<std::string, std::string> &key, Colouring &colouring)
{
    for (const Bar &bar : bars_) {
        const auto entry = key.find(bar.fill);
        if (entry == key.end()) {
            fail("the bar of " + bar.title + " is coloured " + bar.fill +
                 ", which the key does not name");
            continue;
        }
        colouring.used.insert(bar.fill);
        std::set<std::string> statements;
        for (const Origin origin : bar.allocatedOrigins) {
            statements.insert(statementOf(run_, origin));
        }
        // A bar of no block the record has is told of where its blocks are.
        if (statements.empty()) {
            continue;
        }
        const std::string &statement = *statements.begin();
        const bool grey = bar.fill == colouring.grey;
        if (statements.size() != 1 || statement.empty()) {
            colouring.several = colouring.several || statements.size() != 1;
            colouring.unknown = colouring.unknown || statements.size() == 1;
            if (!grey) {
                const std::string blocks = statements.size() == 1
                                               ? std::string("no known code")
                                               : plural(statements.size(), "statement");
                fail("the bar of " + bar.title + ", of blocks of " + blocks + ", is coloured as '" +
                     entry->second + "'");
            }
            continue;
        }
        colouring.fills[statement].insert(bar.fill);
        std::vector<std::string> &others = colouring.others;
        if (grey && std::find(others.begin(), others.end(), statement) == others.end()) {
            others.push_back(statement);
        } else if (!grey) {
            colouring.origins[statement].insert(bar.allocatedOrigins.begin(),
                                                bar.allocatedOrigins.end());
        }
    }
}

} // namespace

int checkPicture(const Arguments &arguments)
{
    if (arguments.size() != 2) {
        std::cerr << "usage: heap_check picture RECORD SVG\n";
        return 2;
    }
    const Run run = readRecord(arguments[0]);
    std::ifstream file(arguments[1], std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + arguments[1]);
    }
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const std::vector<svg::Element> elements = svg::read(text);
    return Check(run, elements).run();
}
