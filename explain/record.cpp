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

namespace {

// Appends printf's form of the values to text, at `length`, within its room.
class Text {
public:
    explicit Text(char (&text)[annotationRoom]) : text_(text) {}

    template <typename... Values> void add(const char *form, Values... values)
    {
        const int written = std::snprintf(text_ + length_, sizeof text_ - length_, form, values...);
        if (written > 0) {
            length_ = std::min(length_ + static_cast<std::size_t>(written), sizeof text_ - 1);
        }
    }

    // The blocks: +N allocated, -N freed, -N@L freed that was allocated
    // under line L; past the listed ones, how many more.
    void addBlocks(const Window &window, const char *before)
    {
        using ull = unsigned long long;
        const std::uint64_t seen = window.counts[0] + window.counts[2];
        for (std::size_t i = 0; i < std::min<std::uint64_t>(seen, listed); ++i) {
            const Listed &block = window.blocks.at(i);
            add("%s%c%llu", i == 0 ? before : " ", block.freed ? '-' : '+',
                static_cast<ull>(block.bytes));
            if (block.freed && block.from != window.number) {
                add("@%llu", static_cast<ull>(block.from));
            }
        }
        if (seen > listed) {
            add(" and %llu more", static_cast<ull>(seen - listed));
        }
    }

    [[nodiscard]] std::size_t length() const { return length_; }

private:
    char (&text_)[annotationRoom];
    std::size_t length_ = 0;
};

} // namespace

// Three columns for blocks and five for bytes; "1 block " keeps them. Then
// the blocks.
std::size_t format(char (&text)[annotationRoom], bool atExit, const Window &window)
{
    using ull = unsigned long long;
    const char *label = atExit ? exitLabel : lineLabel;
    Text out(text);
    if (window.counts == Counts{}) {
        out.add("%suntouched\n", label);
        return out.length();
    }
    std::array<const char *, 4> plural{};
    for (std::size_t i = 0; i < plural.size(); ++i) {
        plural.at(i) = window.counts.at(i) == 1 ? " " : "s";
    }
    out.add("%sallocated %3llu block%s %5llu byte%s   freed %3llu block%s %5llu byte%s  ", label,
            static_cast<ull>(window.counts[0]), plural[0], static_cast<ull>(window.counts[1]),
            plural[1], static_cast<ull>(window.counts[2]), plural[2],
            static_cast<ull>(window.counts[3]), plural[3]);
    out.addBlocks(window, " ");
    out.add("%s", "\n");
    return out.length();
}

std::size_t formatBlocks(char (&text)[annotationRoom], const Window &window)
{
    Text out(text);
    text[0] = '\0';
    out.addBlocks(window, "");
    return out.length();
}

namespace {

bool startsWith(const std::string &text, const char *start)
{
    return text.compare(0, std::strlen(start), start) == 0;
}

// A number of decimal digits alone, or false.
bool readNumber(const std::string &word, std::uint64_t &value)
{
    if (word.empty() || word.size() > 19 ||
        word.find_first_not_of("0123456789") != std::string::npos) {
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
            !readNumber(word.substr(1, at == std::string::npos ? std::string::npos : at - 1),
                        block.bytes) ||
            (at != std::string::npos &&
             (!block.freed || !readNumber(word.substr(at + 1), block.from)))) {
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

namespace {

// The digits of a number, at `at`, two at a time; where they end.
char *digits(char *at, std::uint64_t value)
{
    static constexpr char pairs[] = "00010203040506070809101112131415161718192021222324"
                                    "25262728293031323334353637383940414243444546474849"
                                    "50515253545556575859606162636465666768697071727374"
                                    "75767778798081828384858687888990919293949596979899";
    char reversed[20];
    char *end = reversed + sizeof reversed;
    char *first = end;
    while (value >= 100) {
        const auto pair = static_cast<std::size_t>(value % 100) * 2;
        value /= 100;
        *--first = pairs[pair + 1];
        *--first = pairs[pair];
    }
    if (value >= 10) {
        const auto pair = static_cast<std::size_t>(value) * 2;
        *--first = pairs[pair + 1];
        *--first = pairs[pair];
    } else {
        *--first = static_cast<char>('0' + value);
    }
    const auto count = static_cast<std::size_t>(end - first);
    std::memcpy(at, first, count);
    return at + count;
}

} // namespace

// Room for the longest event but a line's text.
char *Writer::room()
{
    if (buffer_.size() - used_ < 48) {
        flush();
    }
    return buffer_.data() + used_;
}

void Writer::done(const char *end)
{
    used_ = static_cast<std::size_t>(end - buffer_.data());
}

void Writer::allocated(std::uint64_t size)
{
    char *at = room();
    *at++ = '+';
    at = digits(at, size);
    *at++ = '\n';
    done(at);
}

void Writer::freed(std::uint64_t id)
{
    char *at = room();
    *at++ = '-';
    at = digits(at, id);
    *at++ = '\n';
    done(at);
}

void Writer::lineBegan()
{
    char *at = room();
    *at++ = 'L';
    *at++ = '\n';
    done(at);
}

void Writer::lineText(const char *text, std::size_t count)
{
    count = std::min(count, textKept);
    if (buffer_.size() - used_ < count + 3) {
        flush();
    }
    char *at = buffer_.data() + used_;
    *at++ = 'T';
    *at++ = ' ';
    std::memcpy(at, text, count);
    at += count;
    *at++ = '\n';
    done(at);
}

void Writer::exited()
{
    char *at = room();
    *at++ = 'X';
    *at++ = '\n';
    done(at);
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
    if (exited_) {
        throw std::runtime_error("line " + std::to_string(lineNumber_) +
                                 ": an event after the exit step");
    }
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
    case Kind::allocated:
        if (!readNumber(rest, event.size)) {
            throw fault();
        }
        event.id = ++allocated_;
        return true;
    case Kind::freed:
        if (!readNumber(rest, event.id)) {
            throw fault();
        }
        if (event.id == 0 || event.id > allocated_) {
            throw std::runtime_error("line " + std::to_string(lineNumber_) + ": block " + rest +
                                     " freed, which is not allocated");
        }
        return true;
    case Kind::line:
    case Kind::exit:
        if (!rest.empty()) {
            throw fault();
        }
        if (untold_) {
            throw std::runtime_error("line " + std::to_string(lineNumber_) +
                                     ": the line before has no text");
        }
        untold_ = event.kind == Kind::line;
        exited_ = event.kind == Kind::exit;
        return true;
    case Kind::text:
        if (rest.empty() || rest[0] != ' ' || !untold_) {
            throw fault();
        }
        untold_ = false;
        event.text = rest.substr(1);
        return true;
    }
    throw fault();
}

} // namespace record
} // namespace heap
