// The words of the picture: the program's text, UTF-8 read code point by
// code point and written as text that XML can hold, and the rows' names.
#include "picture.h"

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

namespace picture {

namespace {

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

} // namespace

// Markup characters escaped, a tab as a space, and "?" for what XML cannot
// hold or is no character: control characters, U+FFFE and U+FFFF, and each
// byte that starts no code point.
std::string xmlText(const std::string &text, std::size_t limit)
{
    std::vector<std::string> characters;
    for (std::size_t i = 0; i < text.size() && characters.size() <= limit;) {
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

std::size_t characterCount(const std::string &text)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size();
         i += std::max<std::size_t>(decode(text, i).length, 1)) {
        ++count;
    }
    return count;
}

// A line that ends as a CR LF file's do is shown without its CR.
std::string shownLine(const Row &row)
{
    std::string text = row.text;
    if (!text.empty() && text.back() == '\r') {
        text.pop_back();
    }
    return text;
}

namespace {

// What the picture shows, said once above it, for one who reads it cold;
// the last only where a bar stands for many blocks.
const std::array<const char *, 6> legend{
    "Each row is what the heap saw up to the end of its line, since the end of the line above: "
    "blocks allocated (+N bytes) and freed (-N, or -N@L if from line L).",
    "Each bar is one block, as wide as its size: it starts in the row that allocated it and ends, "
    "dark, in the row that freed it.",
    "A bar with no dark end was still in use when the program ended. A row where no bar starts or "
    "ends left the heap as it was.",
    "Each row that allocates gives its bars the next of 6 colours, in turn, so that neighbouring "
    "rows' blocks stand apart.",
    "On the right, the bytes in use after each row; a dark tick marks the most in use during the "
    "row, where that was more.",
    "A pale, outlined bar stands for many blocks of the same two rows, too many to draw one by "
    "one: "
    "its title counts them.",
};
constexpr char colourByStatement[] =
    "A bar's colour is the statement that allocated it, as named below; its title names the "
    "statements that allocated and freed it.";

} // namespace

std::size_t legendLines(bool aggregates)
{
    return legend.size() - (aggregates ? 0 : 1);
}

const char *legendText(std::size_t k, bool named)
{
    return named && k == 3 ? colourByStatement : legend.at(k);
}

// A row's words where it has no line of its own to show.
std::string rowWords(const Row &row)
{
    if (const char *end = endWords(row)) {
        return end;
    }
    return "lines " + std::to_string(row.first) + " to " + std::to_string(row.last) +
           ", as one row";
}

std::uint64_t scaled(std::uint64_t value, std::uint64_t by, std::uint64_t over)
{
    if (over == 0) {
        return 0;
    }
    // Both made smaller, the ratio kept, until the remainder times `by`
    // cannot overflow.
    while (over > (std::uint64_t{1} << 48)) {
        value >>= 1;
        over >>= 1;
    }
    return (value / over * by) + (value % over * by / over);
}

std::string listOf(const heap::Window &window, std::size_t limit)
{
    char text[heap::annotationRoom];
    std::string whole(text, heap::formatBlocks(text, window));
    if (whole.size() <= limit) {
        return whole;
    }
    std::vector<std::string> words;
    std::istringstream in(whole);
    for (std::string word; in >> word && word != "and";) {
        words.push_back(word);
    }
    const std::uint64_t blocks = window.counts[0] + window.counts[2];
    for (std::size_t shown = words.size();; --shown) {
        std::string list;
        for (std::size_t i = 0; i < shown; ++i) {
            list += words[i] + " ";
        }
        list += "and " + std::to_string(blocks - shown) + " more";
        if (list.size() <= limit || shown == 0) {
            return list;
        }
    }
}

namespace {

std::string lines(const char *one, const char *many, const Row &row)
{
    if (row.first == row.last) {
        return one + std::to_string(row.first);
    }
    return many + std::to_string(row.first) + " to " + std::to_string(row.last);
}

} // namespace

const char *endWords(const Row &row)
{
    switch (row.kind) {
    case Row::Kind::exit:
        return "at exit";
    case Row::Kind::end:
        return "at the end";
    case Row::Kind::lines:
        break;
    }
    return nullptr;
}

std::string under(const Row &row)
{
    const char *end = endWords(row);
    return end != nullptr ? end : lines("under line ", "under lines ", row);
}

std::string after(const Row &row)
{
    const char *end = endWords(row);
    return end != nullptr ? end : lines("after line ", "after lines ", row);
}

} // namespace picture
