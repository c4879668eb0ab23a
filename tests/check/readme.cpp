// heap_check readme README EXPECTED_DIR NAME... [--listings DIR]
// heap_check readme README --listings DIR
//
// Reads README's annotated copies, the fenced blocks labelled
// "`NAME_explained`, ...", and checks what README says of them:
// - each copy of a program of the list, less its annotations, is its text,
//   EXPECTED_DIR/NAME.txt;
// - each table of steps, one whose first header cell is "step of `NAME`",
//   holds in each row's second cell "`LINE`: COUNT" items, separated by
//   "; ", each COUNT ("untouched", or "N allocated", "N freed" or both, each
//   N with " (B bytes)" or without) what NAME's copy says under the one line
//   that starts with LINE, or at exit for LINE the label at exit; its other
//   cells hold no number outside code and links;
// - each run of blocks that the prose quotes, such as `+16 -8`, stands in
//   one annotation of the copy nearest before it that has any;
// - with DIR, each excerpt of a listing, a fenced block labelled
//   "`NAME.listing.txt`, ...", is lines of DIR/NAME.listing.txt, in its
//   order; without EXPECTED_DIR, that alone.
#include "check.h"
#include "record.h"
#include "text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

struct Block {
    std::string label;
    std::string info;
    std::string body;
    std::string proseAfter;
};

std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// README's fenced blocks, each with the last line before it, its label, and
// the prose up to the next; the prose before the first is `opening`.
std::vector<Block> readBlocks(const std::string &text, std::string *opening)
{
    std::vector<Block> blocks;
    std::size_t at = 0;
    const std::string fence = "\n```";
    const auto prose = [&]() -> std::string & {
        return blocks.empty() ? *opening : blocks.back().proseAfter;
    };
    for (std::size_t open = text.find(fence); open != std::string::npos;
         open = text.find(fence, at)) {
        prose() = text.substr(at, open - at);
        std::string before = text.substr(0, open);
        before.erase(before.find_last_not_of('\n') + 1);
        Block block;
        block.label = before.substr(before.rfind('\n') + 1);
        const std::size_t infoStart = open + fence.size();
        const std::size_t bodyStart = text.find('\n', infoStart);
        if (bodyStart == std::string::npos) {
            throw std::runtime_error("the block after '" + block.label + "' has no closing fence");
        }
        block.info = text.substr(infoStart, bodyStart - infoStart);
        const std::size_t close = text.find(fence, bodyStart);
        if (close == std::string::npos) {
            throw std::runtime_error("the block after '" + block.label + "' has no closing fence");
        }
        block.body = text.substr(bodyStart + 1, close - bodyStart);
        at = close + fence.size();
        blocks.push_back(block);
    }
    prose() = text.substr(at);
    return blocks;
}

// A copy's lines, each annotation read back as the one under its line, as
// its label numbers it; the lines after it that name statements are
// `named`, and a line "..." stands for lines left out.
struct Line {
    std::string text;
    bool annotation = false;
    bool named = false;
    heap::Annotation read;
};

const std::string leftOut = "...";

std::vector<Line> readCopy(const std::string &body)
{
    std::vector<Line> lines;
    const std::string indent(heap::labelWidth, ' ');
    for (const std::string &text : splitLines(body)) {
        Line line;
        line.text = text;
        line.named = !lines.empty() && (lines.back().annotation || lines.back().named) &&
                     text.compare(0, indent.size(), indent) == 0;
        line.annotation = !line.named && heap::parse(text, 0, line.read);
        lines.push_back(line);
    }
    return lines;
}

// Where COPY, whose lines "..." stand for lines left out, first differs
// from WHOLE: the index of its line, or its size where it ends too soon,
// and of WHOLE's line there, or its size where it has none.
struct Difference {
    std::size_t copy;  // cppcheck-suppress unusedStructMember ; read through std::optional
    std::size_t whole; // cppcheck-suppress unusedStructMember ; read through std::optional
};
std::optional<Difference> excerptDiffers(const std::vector<std::string> &copy,
                                         const std::vector<std::string> &whole)
{
    std::size_t at = 0;
    bool anywhere = false;
    for (std::size_t i = 0; i < copy.size();) {
        if (copy[i] == leftOut) {
            anywhere = true;
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < copy.size() && copy[end] != leftOut) {
            ++end;
        }
        const auto from = whole.begin() + static_cast<std::ptrdiff_t>(at);
        const auto found =
            std::search(from, whole.end(), copy.begin() + static_cast<std::ptrdiff_t>(i),
                        copy.begin() + static_cast<std::ptrdiff_t>(end));
        if (anywhere && found == whole.end()) {
            return Difference{i, whole.size()};
        }
        const std::size_t start = anywhere ? static_cast<std::size_t>(found - whole.begin()) : at;
        for (std::size_t k = i; k < end; ++k) {
            const std::size_t there = start + (k - i);
            if (there >= whole.size() || whole[there] != copy[k]) {
                return Difference{k, there};
            }
        }
        at = start + (end - i);
        i = end;
        anywhere = false;
    }
    if (!anywhere && at != whole.size()) {
        return Difference{copy.size(), at};
    }
    return std::nullopt;
}

std::string trimmedLabel(const char *label)
{
    std::string text = label;
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The words of a window's list, as the text under its line gives them.
std::vector<std::string> words(const heap::Window &window)
{
    std::vector<std::string> list;
    const std::uint64_t seen = window.counts[0] + window.counts[2];
    for (std::size_t i = 0; i < seen && i < heap::listed; ++i) {
        const heap::Listed &block = window.blocks.at(i);
        list.push_back(
            (block.freed ? "-" : "+") + std::to_string(block.bytes) +
            (block.freed && block.from != window.number ? "@" + std::to_string(block.from) : ""));
    }
    return list;
}

std::string quoted(const std::string &text)
{
    return "'" + text + "'";
}

std::string tableOf(const std::string &program)
{
    return "README's table of " + program + "'s steps";
}

// Where README's copy of PROGRAM, less its annotations, first differs.
std::string differs(const std::string &program, std::size_t line, const std::string &readme,
                    const std::string &file)
{
    return "README's copy of " + program + "_explained's output, less its annotations: line " +
           std::to_string(line) + " reads " + readme + " in README, " + file;
}

class Readme {
public:
    // README [EXPECTED_DIR NAME...]
    explicit Readme(const Arguments &arguments)
        : expected_(arguments.size() > 1 ? arguments[1] : "")
    {
        std::string text = readFile(arguments.at(0));
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        text_ = text;
        blocks_ = readBlocks(text, &opening_);
    }

    void checkCopies(const std::string &program);
    void checkTables();
    void checkQuotes();
    void checkListings(const std::string &folder);
    [[nodiscard]] const Failures &failures() const { return failures_; }
    [[nodiscard]] std::size_t copies() const { return copies_; }
    [[nodiscard]] std::size_t counts() const { return counts_; }
    [[nodiscard]] std::size_t quotes() const { return quotes_; }
    [[nodiscard]] std::size_t listings() const { return listings_; }

private:
    [[nodiscard]] const Block *copyOf(const std::string &program) const;
    void checkCount(const std::string &program, const std::string &item);

    std::string expected_;
    std::string text_;
    std::string opening_;
    std::vector<Block> blocks_;
    Failures failures_;
    std::size_t copies_ = 0;
    std::size_t counts_ = 0;
    std::size_t quotes_ = 0;
    std::size_t listings_ = 0;
};

const Block *Readme::copyOf(const std::string &program) const
{
    const std::string label = "`" + program + "_explained`,";
    const auto copy = std::find_if(blocks_.begin(), blocks_.end(), [&](const Block &block) {
        return block.label.rfind(label, 0) == 0;
    });
    return copy == blocks_.end() ? nullptr : &*copy;
}

void Readme::checkCopies(const std::string &program)
{
    const std::string path = expected_ + "/" + program + ".txt";
    for (const Block &block : blocks_) {
        if (block.label.rfind("`" + program + "_explained`,", 0) != 0) {
            continue;
        }
        const std::vector<std::string> want = splitLines(readFile(path));
        std::vector<std::string> got;
        for (const Line &line : readCopy(block.body)) {
            if (!line.annotation && !line.named) {
                got.push_back(line.text);
            }
        }
        ++copies_;
        const std::optional<Difference> difference = excerptDiffers(got, want);
        if (difference) {
            const std::size_t i = difference->copy;
            const std::size_t there = difference->whole;
            failures_.add(differs(program, i + 1, i < got.size() ? quoted(got[i]) : "nothing",
                                  there < want.size() ? quoted(want[there]) : "nothing"),
                          " in ", path);
        }
    }
}

// The annotation under the one line of LINES that starts with KEY, less its
// indent, or the one at exit; MATCHES gets how many there are.
const Line *annotationUnder(const std::vector<Line> &lines, const std::string &key, bool atExit,
                            std::size_t &matches)
{
    const Line *found = nullptr;
    matches = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line &line = lines[i];
        if (!line.annotation || line.read.atExit != atExit) {
            continue;
        }
        const std::string above = i == 0 ? "" : lines[i - 1].text;
        const std::size_t indent = std::min(above.find_first_not_of(' '), above.size());
        if (atExit || above.compare(indent, key.size(), key) == 0) {
            found = &line;
            ++matches;
        }
    }
    return found;
}

// Whether COUNT, "untouched" or "N allocated (B bytes), N freed (B bytes)"
// with either part or its bytes left out, says what ANNOTATION does;
// FORMED is false where COUNT is in no such form.
bool countSays(const std::string &count, const heap::Annotation &annotation, bool &formed)
{
    const heap::Counts &counts = annotation.window.counts;
    formed = true;
    if (count == "untouched") {
        return annotation.words.empty() && counts == heap::Counts{};
    }
    const std::regex form(R"(([0-9]+) (allocated|freed)( \(([0-9]+) bytes\))?)"
                          R"((, ([0-9]+) (allocated|freed)( \(([0-9]+) bytes\))?)?)");
    std::smatch match;
    if (!std::regex_match(count, match, form) || match[2] == match[7] || match[7] == "allocated") {
        formed = false;
        return false;
    }
    // The table's numbers, in the counts' order; a count left out is 0
    // blocks, and bytes left out are not checked.
    std::array<std::string, 4> said{"0", "", "0", ""};
    for (const std::size_t first : {std::size_t{1}, std::size_t{6}}) {
        if (match[first].matched) {
            const std::size_t kind = match[first + 1] == "freed" ? 2 : 0;
            said.at(kind) = match[first];
            said.at(kind + 1) = match[first + 3];
        }
    }
    bool agree = annotation.words.empty();
    for (std::size_t i = 0; i < said.size(); ++i) {
        agree = agree && (said.at(i).empty() || said.at(i) == std::to_string(counts.at(i)));
    }
    return agree;
}

void Readme::checkCount(const std::string &program, const std::string &item)
{
    std::string where = tableOf(program);
    std::smatch match;
    if (!std::regex_match(item, match, std::regex("`([^`]+)`: (.+)"))) {
        failures_.add(where + ": '" + item + "' is not \"`LINE`: COUNT\"");
        return;
    }
    const std::string key = match[1];
    const std::string count = match[2];
    where += ", `" + key + "`";
    ++counts_;
    const Block *copy = copyOf(program);
    if (copy == nullptr) {
        failures_.add(where + ": README has no copy of " + program + "_explained's output");
        return;
    }
    std::size_t matches = 0;
    const std::vector<Line> lines = readCopy(copy->body);
    const Line *found = annotationUnder(lines, key, key == trimmedLabel(heap::exitLabel), matches);
    if (matches != 1) {
        failures_.add(where + ": " +
                      (matches == 0
                           ? "no line of the copy starts with it"
                           : std::to_string(matches) + " lines of the copy start with it"));
        return;
    }
    bool formed = true;
    if (!countSays(count, found->read, formed)) {
        failures_.add(formed ? where + ": says " + count + "; the copy says '" + found->text + "'"
                             : where + ": '" + count +
                                   "' is not untouched, N allocated, N freed or both, each with "
                                   "(B bytes) or without");
    }
}

void Readme::checkTables()
{
    std::string program;
    const std::regex header(R"(\| step of `([a-z_0-9]+)` \|.*)");
    const std::regex second(R"(\|[^|]*\| *([^|]*[^ |]) *\|.*)");
    std::smatch match;
    for (const std::string &line : splitLines(text_)) {
        if (std::regex_match(line, match, header)) {
            program = match[1];
            continue;
        }
        if (line.rfind('|', 0) != 0) {
            program.clear();
        }
        if (program.empty() || line.rfind("| ---", 0) == 0) {
            continue;
        }
        const std::string where = tableOf(program);
        if (!std::regex_match(line, match, second)) {
            failures_.add(where, ": a row without a second cell: ", line);
            continue;
        }
        std::string items = match[1];
        for (std::size_t start = 0; start <= items.size();) {
            std::size_t end = items.find("; ", start);
            end = end == std::string::npos ? items.size() : end;
            checkCount(program, items.substr(start, end - start));
            start = end + 2;
        }
        // The other cells quote the program's code and link to clauses: a
        // number outside those is one that no test checks.
        const std::size_t firstEnd = line.find('|', 1);
        const std::size_t secondEnd = line.find('|', firstEnd + 1);
        std::string others = line.substr(0, firstEnd);
        others += line.substr(secondEnd);
        others = std::regex_replace(others, std::regex(R"(`[^`]*`|\]\([^)]*\))"), "");
        if (others.find_first_of("0123456789") != std::string::npos) {
            failures_.add(where, ": a number that no test checks: ", line);
        }
    }
}

void Readme::checkQuotes()
{
    const std::string block = "[-+][0-9]+(@[0-9]+)?";
    const std::regex quote("`" + block + "( " + block + ")*`");
    std::vector<std::vector<std::string>> lists;
    const auto check = [&](const std::string &prose) {
        for (std::sregex_iterator at(prose.begin(), prose.end(), quote), end; at != end; ++at) {
            std::string run = at->str();
            run = run.substr(1, run.size() - 2);
            std::vector<std::string> quoted;
            std::istringstream in(run);
            for (std::string word; in >> word;) {
                quoted.push_back(word);
            }
            bool found = false;
            for (const std::vector<std::string> &list : lists) {
                found = found || std::search(list.begin(), list.end(), quoted.begin(),
                                             quoted.end()) != list.end();
            }
            ++quotes_;
            if (!found) {
                failures_.add("README quotes the blocks `" + run +
                              "`, which no annotation of the copy before the quote holds");
            }
        }
    };
    check(opening_);
    for (const Block &copy : blocks_) {
        std::vector<std::vector<std::string>> found;
        for (const Line &line : readCopy(copy.body)) {
            if (line.annotation) {
                found.push_back(words(line.read.window));
            }
        }
        if (!found.empty()) {
            lists = found;
        }
        check(copy.proseAfter);
    }
}

void Readme::checkListings(const std::string &folder)
{
    const std::regex label(R"(`([a-z_0-9]+)\.listing\.txt`,.*)");
    std::smatch match;
    for (const Block &block : blocks_) {
        if (!std::regex_match(block.label, match, label)) {
            continue;
        }
        const std::string path = folder + "/" + match[1].str() + ".listing.txt";
        const std::vector<std::string> listing = splitLines(readFile(path));
        const std::vector<std::string> excerpt = splitLines(block.body);
        auto at = listing.begin();
        for (std::size_t i = 0; i < excerpt.size(); ++i) {
            at = std::find(at, listing.end(), excerpt[i]);
            if (at == listing.end()) {
                failures_.add("README's excerpt of ", match[1].str(), ".listing.txt: line ",
                              std::to_string(i + 1), ", ", quoted(excerpt[i]),
                              ", is no line of the listing after the one before it, in ", path);
                break;
            }
            ++at;
        }
        ++listings_;
    }
}

} // namespace

int checkReadme(const Arguments &arguments)
{
    Arguments rest;
    std::string listings;
    bool usable = true;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] != "--listings") {
            rest.push_back(arguments[i]);
            continue;
        }
        usable =
            usable && listings.empty() && i + 1 < arguments.size() && !arguments[i + 1].empty();
        listings = i + 1 < arguments.size() ? arguments[i + 1] : "";
        ++i;
    }
    const bool listingsAlone = rest.size() == 1 && !listings.empty();
    if (!usable || (rest.size() < 2 && !listingsAlone)) {
        std::cerr << "usage: heap_check readme README EXPECTED_DIR NAME... [--listings DIR]\n"
                     "       heap_check readme README --listings DIR\n";
        return 2;
    }
    Readme readme(rest);
    if (!listingsAlone) {
        for (std::size_t i = 2; i < rest.size(); ++i) {
            readme.checkCopies(rest[i]);
        }
        readme.checkTables();
        readme.checkQuotes();
    }
    if (!listings.empty()) {
        readme.checkListings(listings);
    }
    if (!readme.failures().empty()) {
        return readme.failures().report(rest[0]);
    }
    std::cout << "ok: " << rest[0] << ": ";
    if (!listingsAlone) {
        std::cout << "its annotated copies (" << readme.copies()
                  << ") less their annotations are the programs' text, the "
                  << counted(readme.counts(), "count")
                  << " of its tables of steps what they say, and "
                  << counted(readme.quotes(), "quoted run") << " of blocks stand in them"
                  << (listings.empty() ? "" : "; ");
    }
    if (!listings.empty()) {
        std::cout << "its excerpts of listings (" << readme.listings()
                  << ") are the listings' lines";
    }
    std::cout << '\n';
    return 0;
}
