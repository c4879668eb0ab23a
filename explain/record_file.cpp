// The record's writer, which the annotator calls from operator new, and
// its reader, for the views and the tests.
#include "record.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace heap::record {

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

// Room for `count` bytes: what the buffer holds is written out first, but
// for the events held, which stay, with room for the line's end after them;
// where they fill it, they are let go.
char *Writer::room(std::size_t count)
{
    const std::size_t wanted = count + (holding() ? textKept + 8 : 0);
    if (size_ - used_ < wanted) {
        flush();
    }
    if (size_ - used_ < wanted && !grow(wanted)) {
        held_ = npos;
        flush();
    }
    return data_ + used_;
}

// Room for the events held, from malloc, which the annotator does not count.
bool Writer::grow(std::size_t count)
{
    std::size_t larger = size_ * 2;
    while (larger - used_ < count) {
        larger *= 2;
    }
    auto *grown = static_cast<char *>(std::malloc(larger)); // NOLINT(cppcoreguidelines-no-malloc)
    if (grown == nullptr) {
        return false;
    }
    std::memcpy(grown, data_, used_);
    if (data_ != buffer_.data()) {
        std::free(data_); // NOLINT(cppcoreguidelines-no-malloc)
    }
    data_ = grown;
    size_ = larger;
    return true;
}

// Back to the buffer of its own, once what it holds fits there.
void Writer::shrink()
{
    if (data_ != buffer_.data() && used_ <= buffer_.size()) {
        std::memcpy(buffer_.data(), data_, used_);
        std::free(data_); // NOLINT(cppcoreguidelines-no-malloc)
        data_ = buffer_.data();
        size_ = buffer_.size();
    }
}

void Writer::drop()
{
    used_ = 0;
    held_ = npos;
    shrink();
}

void Writer::done(const char *end)
{
    used_ = static_cast<std::size_t>(end - data_);
}

void Writer::event(char kind, std::uint64_t first, Origin second)
{
    char *at = room(48);
    *at++ = kind;
    at = digits(at, first);
    *at++ = ' ';
    at = digits(at, second);
    *at++ = '\n';
    done(at);
}

namespace {

// A name, cut to its room, with no line end or tab of its own.
char *name(char *at, const char *text)
{
    for (std::size_t i = 0; i < nameRoom && text[i] != '\0'; ++i) {
        *at++ = text[i] == '\n' || text[i] == '\t' || text[i] == '\r' ? ' ' : text[i];
    }
    return at;
}

} // namespace

void Writer::origin(Origin number, const char *statement, const char *operation)
{
    char *at = room(eventRoom);
    *at++ = 'O';
    *at++ = ' ';
    at = digits(at, number);
    *at++ = ' ';
    at = name(at, statement);
    *at++ = '\t';
    at = name(at, operation);
    *at++ = '\n';
    done(at);
}

void Writer::allocated(std::uint64_t size, Origin origin)
{
    event('+', size, origin);
}

void Writer::freed(std::uint64_t id, Origin origin)
{
    event('-', id, origin);
}

void Writer::lineEnded(const char *text, std::size_t count)
{
    count = std::min(count, textKept);
    const std::size_t size = count + 5;
    // The events held leave room for it after them.
    if (size_ - used_ < size) {
        flush();
    }
    const std::size_t at = holding() ? held_ : used_;
    char *line = data_ + at;
    std::memmove(line + size, line, used_ - at);
    line[0] = 'L';
    line[1] = '\n';
    line[2] = 'T';
    line[3] = ' ';
    std::memcpy(line + 4, text, count);
    line[size - 1] = '\n';
    used_ += size;
    held_ = npos;
}

void Writer::exited()
{
    char *at = room(2);
    *at++ = 'X';
    *at++ = '\n';
    done(at);
}

void Writer::hold()
{
    if (!holding()) {
        held_ = used_;
    }
}

void Writer::flush()
{
    const std::size_t written = holding() ? held_ : used_;
    if (written > 0) {
        out_(data_, written);
        std::memmove(data_, data_ + written, used_ - written);
        used_ -= written;
        if (holding()) {
            held_ = 0;
        }
    }
    if (!holding()) {
        shrink();
    }
}

Reader::Reader(std::istream &in) : in_(in)
{
    if (!std::getline(in_, line_) || line_ != header) {
        throw std::runtime_error("line 1: not a heap record ('" + std::string(header) + "')");
    }
    lineNumber_ = 1;
}

std::runtime_error Reader::fault(const std::string &what) const
{
    return std::runtime_error("line " + std::to_string(lineNumber_) + ": " + what);
}

// The next line, into line_; false at the end. A line longer than any the
// writer writes is no line of a record, and is not read whole.
bool Reader::readLine()
{
    line_.clear();
    std::istream::int_type ch = 0;
    while ((ch = in_.get()) != std::istream::traits_type::eof() && ch != '\n') {
        if (line_.size() >= textKept + (2 * nameRoom) + 24) {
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
    return true;
}

// " N STATEMENT\tOPERATION", N the next origin's number.
void Reader::readOrigin(Event &event, const std::string &rest)
{
    const std::size_t space = rest.find(' ', 1);
    const std::size_t tab = rest.find('\t');
    std::uint64_t number = 0;
    if (rest.empty() || rest[0] != ' ' || space == std::string::npos || tab == std::string::npos ||
        tab < space || !readNumber(rest.substr(1, space - 1), number) ||
        rest.find('\t', tab + 1) != std::string::npos) {
        throw fault("'" + line_ + "' is no event");
    }
    if (number != std::uint64_t{origins_} + 1) {
        throw fault("origin " + std::to_string(number) + " named out of turn");
    }
    event.origin = ++origins_;
    event.text = rest.substr(space + 1, tab - space - 1);
    event.operation = rest.substr(tab + 1);
}

// "NUMBER ORIGIN", the origin named before.
void Reader::readBlock(Event &event, const std::string &rest, std::uint64_t &number)
{
    const std::size_t space = rest.find(' ');
    std::uint64_t origin = 0;
    if (space == std::string::npos || !readNumber(rest.substr(0, space), number) ||
        !readNumber(rest.substr(space + 1), origin)) {
        throw fault("'" + line_ + "' is no event");
    }
    if (origin > origins_) {
        throw fault("origin " + std::to_string(origin) + ", which is not named");
    }
    event.origin = static_cast<Origin>(origin);
}

bool Reader::next(Event &event)
{
    if (!readLine()) {
        return false;
    }
    if (exited_) {
        throw fault("an event after the exit step");
    }
    if (line_.empty()) {
        throw fault("'' is no event");
    }
    event = Event{};
    event.kind = static_cast<Kind>(line_[0]);
    const std::string rest = line_.substr(1);
    switch (event.kind) {
    case Kind::origin:
        readOrigin(event, rest);
        return true;
    case Kind::allocated:
        readBlock(event, rest, event.size);
        event.id = ++allocated_;
        return true;
    case Kind::freed:
        readBlock(event, rest, event.id);
        if (event.id == 0 || event.id > allocated_) {
            throw fault("block " + std::to_string(event.id) + " freed, which is not allocated");
        }
        return true;
    case Kind::line:
    case Kind::exit:
        if (!rest.empty()) {
            throw fault("'" + line_ + "' is no event");
        }
        if (untold_) {
            throw fault("the line before has no text");
        }
        untold_ = event.kind == Kind::line;
        exited_ = event.kind == Kind::exit;
        return true;
    case Kind::text:
        if (rest.empty() || rest[0] != ' ' || !untold_) {
            throw fault("'" + line_ + "' is no event");
        }
        untold_ = false;
        event.text = rest.substr(1);
        return true;
    }
    throw fault("'" + line_ + "' is no event");
}

} // namespace heap::record
