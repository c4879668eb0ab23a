#include "record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace heap {

void add(Window &window, std::uint64_t bytes, bool freed, std::uint64_t from)
{
    const std::size_t kind = freed ? 2 : 0;
    const std::uint64_t seen = window.counts[0] + window.counts[2];
    if (seen < listed) {
        window.blocks[static_cast<std::size_t>(seen)] = Listed{bytes, from, freed};
    }
    ++window.counts[kind];
    window.counts[kind + 1] += bytes;
}

// Three columns for blocks and five for bytes; "1 block " keeps them. Then
// the blocks: +N allocated, -N freed, -N@L freed that was allocated under
// line L.
std::size_t format(char (&text)[annotationRoom], bool atExit, const Window &window)
{
    using ull = unsigned long long;
    const char *label = atExit ? exitLabel : lineLabel;
    std::size_t length = 0;
    const auto add = [&](const char *form, auto... values) {
        const int written = std::snprintf(text + length, sizeof text - length, form, values...);
        if (written > 0) {
            length = std::min(length + static_cast<std::size_t>(written), sizeof text - 1);
        }
    };
    if (window.counts == Counts{}) {
        add("%suntouched\n", label);
        return length;
    }
    std::array<const char *, 4> plural{};
    for (std::size_t i = 0; i < plural.size(); ++i) {
        plural.at(i) = window.counts.at(i) == 1 ? " " : "s";
    }
    add("%sallocated %3llu block%s %5llu byte%s   freed %3llu block%s %5llu byte%s  ", label,
        static_cast<ull>(window.counts[0]), plural[0], static_cast<ull>(window.counts[1]),
        plural[1], static_cast<ull>(window.counts[2]), plural[2],
        static_cast<ull>(window.counts[3]), plural[3]);
    const std::uint64_t seen = window.counts[0] + window.counts[2];
    for (std::size_t i = 0; i < std::min<std::uint64_t>(seen, listed); ++i) {
        const Listed &block = window.blocks.at(i);
        add(" %c%llu", block.freed ? '-' : '+', static_cast<ull>(block.bytes));
        if (block.freed && block.from != window.number) {
            add("@%llu", static_cast<ull>(block.from));
        }
    }
    if (seen > listed) {
        add(" and %llu more", static_cast<ull>(seen - listed));
    }
    add("\n");
    return length;
}

namespace {

bool startsWith(const std::string &text, const char *start)
{
    return text.compare(0, std::strlen(start), start) == 0;
}

// A number of decimal digits alone, or false.
bool readNumber(const std::string &word, std::uint64_t &value)
{
    if (word.empty() || word.size() > 19 || word.find_first_not_of("0123456789") != word.npos) {
        return false;
    }
    value = std::stoull(word);
    return true;
}

// The blocks of a list, +N, -N and -N@L, then perhaps "and K more".
bool readList(std::istringstream &words, Annotation &annotation)
{
    Window &window = annotation.window;
    std::string word;
    std::size_t count = 0;
    while (words >> word) {
        if (word == "and") {
            std::string more;
            std::uint64_t ignored = 0;
            return words >> word >> more && readNumber(word, ignored) && more == "more" &&
                   !(words >> more);
        }
        const std::size_t at = word.find('@');
        Listed block;
        block.freed = word[0] == '-';
        block.from = window.number;
        if ((word[0] != '+' && word[0] != '-') || count == listed ||
            !readNumber(word.substr(1, at == word.npos ? word.npos : at - 1), block.bytes) ||
            (at != word.npos && (!block.freed || !readNumber(word.substr(at + 1), block.from)))) {
            return false;
        }
        window.blocks.at(count++) = block;
    }
    return true;
}

} // namespace

bool parse(const std::string &line, std::uint64_t number, Annotation &annotation)
{
    annotation = Annotation{};
    annotation.window.number = number;
    std::string text = line;
    if (!text.empty() && text.back() == '\r') {
        text.pop_back();
    }
    annotation.atExit = startsWith(text, exitLabel);
    if (!annotation.atExit && !startsWith(text, lineLabel)) {
        return false;
    }
    text.erase(0, labelWidth);
    if (text == "untouched") {
        return true;
    }
    std::istringstream words(text);
    std::array<std::string, 10> field;
    for (std::string &word : field) {
        words >> word;
    }
    Counts &counts = annotation.window.counts;
    const bool read = field[0] == "allocated" && readNumber(field[1], counts[0]) &&
                      readNumber(field[3], counts[1]) && field[5] == "freed" &&
                      readNumber(field[6], counts[2]) && readNumber(field[8], counts[3]) &&
                      readList(words, annotation);
    if (!read) {
        annotation.window = Window{};
        annotation.window.number = number;
        annotation.words = text;
    }
    return true;
}

namespace record {

void Writer::put(const char *bytes, std::size_t count)
{
    while (count > 0) {
        const std::size_t room = std::min(count, buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, bytes, room);
        used_ += room;
        bytes += room;
        count -= room;
        if (used_ == buffer_.size()) {
            flush();
        }
    }
}

void Writer::putNumber(std::uint64_t value)
{
    std::array<char, 20> digits{};
    std::size_t first = digits.size();
    do {
        digits.at(--first) = static_cast<char>('0' + (value % 10));
        value /= 10;
    } while (value != 0);
    put(digits.data() + first, digits.size() - first);
}

void Writer::allocated(std::uint64_t id, std::uint64_t size)
{
    put("+", 1);
    putNumber(id);
    put(" ", 1);
    putNumber(size);
    put("\n", 1);
}

void Writer::freed(std::uint64_t id)
{
    put("-", 1);
    putNumber(id);
    put("\n", 1);
}

void Writer::lineBegan()
{
    put("L\n", 2);
}

void Writer::lineText(const char *text, std::size_t count)
{
    put("T ", 2);
    put(text, std::min(count, textKept));
    put("\n", 1);
}

void Writer::exited()
{
    put("X\n", 2);
}

void Writer::flush()
{
    if (used_ > 0) {
        out_(buffer_.data(), used_);
        used_ = 0;
    }
}

Reader::Reader(std::istream &in) : in_(in)
{
    if (!std::getline(in_, line_) || line_ != header) {
        throw std::runtime_error("line 1: not a heap record ('" + std::string(header) + "')");
    }
    lineNumber_ = 1;
}

bool Reader::next(Event &event)
{
    // A line longer than any the writer writes is no line of a record, and
    // is not read whole.
    line_.clear();
    std::istream::int_type ch = 0;
    while ((ch = in_.get()) != std::istream::traits_type::eof() && ch != '\n') {
        if (line_.size() >= textKept + 2) {
            throw std::runtime_error("line " + std::to_string(lineNumber_ + 1) + ": too long");
        }
        line_ += static_cast<char>(ch);
    }
    if (ch == std::istream::traits_type::eof()) {
        if (line_.empty()) {
            return false;
        }
        throw std::runtime_error("line " + std::to_string(lineNumber_ + 1) + ": cut short");
    }
    ++lineNumber_;
    const auto fault = [this]() {
        return std::runtime_error("line " + std::to_string(lineNumber_) + ": '" + line_ +
                                  "' is no event");
    };
    if (line_.empty()) {
        throw fault();
    }
    event = Event{};
    event.kind = static_cast<Kind>(line_[0]);
    const std::string rest = line_.substr(1);
    switch (event.kind) {
    case Kind::allocated: {
        const std::size_t space = rest.find(' ');
        if (space == rest.npos || !readNumber(rest.substr(0, space), event.id) ||
            !readNumber(rest.substr(space + 1), event.size)) {
            throw fault();
        }
        return true;
    }
    case Kind::freed:
        if (!readNumber(rest, event.id)) {
            throw fault();
        }
        return true;
    case Kind::line:
    case Kind::exit:
        if (!rest.empty()) {
            throw fault();
        }
        return true;
    case Kind::text:
        if (rest.empty() || rest[0] != ' ') {
            throw fault();
        }
        event.text = rest.substr(1);
        return true;
    }
    throw fault();
}

} // namespace record
} // namespace heap
