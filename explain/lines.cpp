// The lines std::cout writes, from whichever buffer of the annotator's they
// pass through: each line's window ends with its last character, and
// its annotation follows it once its line end is. Threads may write at
// once: lineLock keeps each write's characters together, as the library's
// own buffers do, and the line's window in step.
#include "lines.h"

#include "annotator.h"
#include "system.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>

namespace explain {

std::mutex lineLock;

namespace {

using traits = std::char_traits<char>;
traits::int_type last = traits::eof();
heap::Window line{};
bool closed = false;
// The first bytes of the line being written, for the record.
std::array<char, heap::record::textKept> text{};
std::size_t textLength = 0;
// Whether std::cerr's or std::clog's text, written since std::cout's last,
// was left without a line end.
std::atomic<bool> errorLineOpen{false};

// Set while a thread hands characters to a buffer below the annotator's: a
// buffer of the program's that writes into the annotator's own (a tee of
// std::cout's first buffer) reaches it again, with lineLock held, and its
// characters pass straight on, the line being the outer one's.
thread_local bool passing = false;

// One character, to the buffer below, with lineLock held. A line that the
// buffer below fails to take when it ends fails here, where the stream
// sees it: at that line, no later than the buffer's own room would have
// run out without the annotator.
traits::int_type put(std::streambuf &to, char ch)
{
    const Passing down;
    errorLineOpen = false;
    const traits::int_type written = to.sputc(ch);
    if (closed || traits::eq_int_type(written, traits::eof())) {
        return written;
    }
    // After a newline, or before the first character, a line starts, once
    // its first character is taken.
    if (last == '\n' || last == traits::eof()) {
        textLength = 0;
    }
    last = traits::to_int_type(ch);
    if (ch != '\n') {
        characterTaken();
        if (textLength < text.size()) {
            text.at(textLength++) = ch;
        }
        return written;
    }
    const bool flushed = to.pubsync() != -1;
    line = lineEnded(text.data(), textLength);
    annotate(false, line);
    return flushed ? written : traits::eof();
}

// For a call of the buffer below: the locks, unless this thread holds them
// already, passing characters on, and the mark that it passes them.
class Down {
public:
    explicit Down(bool output)
    {
        if (!passing) {
            lock_.emplace(output);
        }
    }

private:
    std::optional<LineLock> lock_;
    Passing down_;
};

} // namespace

Passing::Passing() : was_(passing)
{
    passing = true;
}

Passing::~Passing()
{
    passing = was_;
}

// Called by sputc, with a character: this buffer has no room of its own.
Lines::int_type Lines::overflow(int_type ch)
{
    if (passing) {
        return below->sputc(traits_type::to_char_type(ch));
    }
    notice();
    // cppcheck-suppress unreadVariable ; held to the end of the scope
    const LineLock lock{throughLibrary};
    return put(*below, traits_type::to_char_type(ch));
}

std::streamsize Lines::xsputn(const char *characters, std::streamsize count)
{
    if (passing) {
        return below->sputn(characters, count);
    }
    notice();
    // cppcheck-suppress unreadVariable ; held to the end of the scope
    const LineLock lock{throughLibrary};
    std::streamsize written = 0;
    while (written < count &&
           !traits_type::eq_int_type(put(*below, characters[written]), traits_type::eof())) {
        ++written;
    }
    return written;
}

int Lines::sync()
{
    // cppcheck-suppress unreadVariable ; held to the end of the scope
    const Down down{throughLibrary};
    return below->pubsync();
}

Lines::pos_type Lines::seekoff(off_type offset, std::ios_base::seekdir from,
                               std::ios_base::openmode which)
{
    // cppcheck-suppress unreadVariable ; held to the end of the scope
    const Down down{throughLibrary};
    return below->pubseekoff(offset, from, which);
}

Lines::pos_type Lines::seekpos(pos_type position, std::ios_base::openmode which)
{
    // cppcheck-suppress unreadVariable ; held to the end of the scope
    const Down down{throughLibrary};
    return below->pubseekpos(position, which);
}

int Watch::sync()
{
    notice();
    return 0;
}

ErrorLines::int_type ErrorLines::overflow(int_type ch)
{
    if (traits_type::eq_int_type(ch, traits_type::eof())) {
        return traits_type::not_eof(ch);
    }
    const char character = traits_type::to_char_type(ch);
    return xsputn(&character, 1) == 1 ? ch : traits_type::eof();
}

std::streamsize ErrorLines::xsputn(const char *characters, std::streamsize count)
{
    std::streamsize written = count;
    if (errorsApart()) {
        writeText(characters, static_cast<std::size_t>(count));
    } else {
        written = below->sputn(characters, count);
    }
    if (written > 0) {
        errorLineOpen = characters[written - 1] != '\n';
    }
    return written;
}

int ErrorLines::sync()
{
    return errorsApart() ? 0 : below->pubsync();
}

void endErrorLine()
{
    if (errorLineOpen) {
        annotateBreak();
        errorLineOpen = false;
    }
}

LinesClosed closeLines(Ending ending)
{
    if (closed) {
        return {last != traits::eof(), line.number};
    }
    const bool open = last != traits::eof() && last != '\n';
    // The record holds every line's text, said or not.
    if (open) {
        line = lineEnded(text.data(), textLength);
    }
    const LinesClosed said{last != traits::eof(), line.number};
    // A program stopped never reached its exit: its record has no exit step.
    const heap::Window atExit = exitWindow(ending != Ending::stopped);
    const bool atExitSaid = ending == Ending::exit && said.anyLine;
    if (atExitSaid || ending == Ending::stopped) {
        if (open) {
            annotateBreak();
            annotate(false, line);
        } else {
            endErrorLine();
        }
    }
    if (atExitSaid) {
        annotate(true, atExit);
    }
    closed = true;
    return said;
}

} // namespace explain
