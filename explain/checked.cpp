// In a build with the library's checks and the sanitizers: where one of
// them stops the program, one line under the last line it printed, which
// says in plain words what was misused, by which of the program's
// statements, and, for storage used after it was freed, whose block it
// was and who freed it. The check's own report, long and about the
// library's insides, goes to the file that HEAP_REPORT names: the
// process's standard error is sent there at start, and the program's
// std::cerr and std::clog go to the annotator's own descriptor instead.
// Without that file, nothing here is done, and the reports come as they
// would without the annotator.
#include "annotator.h"

#if defined(EXPLAIN_CHECKED) && !defined(_WIN32)

#include "lines.h"
#include "origins.h"
#include "system.h"

#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace explain {

namespace {

system::Own report;
std::atomic<bool> apart{false};
std::atomic<bool> stopped{false};

// What the address sanitizer found, taken while it reports.
struct Finding {
    bool any = false;
    std::array<char, 64> description{};
    std::uintptr_t address = 0;
    bool wrote = false;
};
Finding finding;

// The sentence under way, cut short where it has no more room.
class Sentence {
public:
    Sentence &add(const char *text) { return add(text, std::strlen(text)); }
    Sentence &add(const char *text, std::size_t count)
    {
        count = std::min(count, room_.size() - 1 - length_);
        std::memcpy(room_.data() + length_, text, count);
        length_ += count;
        return *this;
    }
    Sentence &number(unsigned long long value)
    {
        std::array<char, 24> digits{};
        const int written = std::snprintf(digits.data(), digits.size(), "%llu", value);
        return add(digits.data(), static_cast<std::size_t>(written));
    }
    // The check's own words, quoted, on one line.
    Sentence &quoted(const char *text, std::size_t count)
    {
        add(" (\"");
        bool space = false;
        for (std::size_t i = 0; i < count; ++i) {
            const bool blank = text[i] == '\n' || text[i] == ' ' || text[i] == '\t';
            if (blank) {
                space = true;
                continue;
            }
            if (space) {
                add(" ");
                space = false;
            }
            add(text + i, 1);
        }
        return add("\")");
    }
    void say()
    {
        add("\n");
        writeText(room_.data(), length_);
    }

private:
    std::array<char, 1024> room_{};
    std::size_t length_ = 0;
};

// Where `what` stands last in the `count` characters of `text`, or null.
const char *lastIn(const char *text, std::size_t count, const char *what)
{
    const std::size_t size = std::strlen(what);
    for (std::size_t at = count; at >= size; --at) {
        if (std::memcmp(text + at - size, what, size) == 0) {
            return text + at - size;
        }
    }
    return nullptr;
}

// The end of what the report holds, where the check's words are last.
struct Tail {
    std::array<char, 16384> text{};
    std::size_t length = 0;

    [[nodiscard]] const char *find(const char *what) const
    {
        return lastIn(text.data(), length, what);
    }
};

// From `from` up to `end`, or to the end of the text.
std::size_t upTo(const char *from, const char *end)
{
    const char *stop = std::strstr(from, end);
    return stop == nullptr ? std::strlen(from) : static_cast<std::size_t>(stop - from);
}

void readTail(Tail &tail)
{
    struct stat status {};
    if (report.number < 0 || ::fstat(report.number, &status) != 0) {
        return;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    const std::size_t count = std::min(size, tail.text.size() - 1);
    const ssize_t taken =
        ::pread(report.number, tail.text.data(), count, static_cast<off_t>(size - count));
    tail.length = taken > 0 ? static_cast<std::size_t>(taken) : 0;
    tail.text.at(tail.length) = '\0';
}

bool has(const char *text, std::size_t count, const char *what)
{
    return lastIn(text, count, what) != nullptr;
}

// What a check of the library refused, in plain words, from its own.
const char *misuse(const char *words, std::size_t count)
{
    if (has(words, count, "singular") || has(words, count, "non-dereferenceable") ||
        has(words, count, "invalid iterator") || has(words, count, "invalidated")) {
        return " used an invalid iterator";
    }
    if (has(words, count, "past-the-end") || has(words, count, "past the end")) {
        return " used an iterator past the end";
    }
    if (has(words, count, "out-of-bounds") || has(words, count, "out of bounds") ||
        has(words, count, "out of range")) {
        return " used an index out of range";
    }
    if (has(words, count, "empty")) {
        return " asked an empty container for an element";
    }
    return " broke a rule of the library";
}

// The statement, or where the debug information names none, the program.
void subject(Sentence &sentence, const heap::Place &place)
{
    sentence.add("[error] ");
    sentence.add(*place.statement != '\0' ? place.statement : "the program");
}

void origin(Sentence &sentence, heap::Origin of)
{
    const heap::Place place = placeOf(of);
    sentence.add(place.statement);
    if (*place.statement != '\0' && *place.operation != '\0') {
        sentence.add(" ");
    }
    sentence.add(place.operation);
}

// The address sanitizer's finding, with the block the record knows.
void addressFinding(Sentence &sentence)
{
    const char *description = finding.description.data();
    const char *access = finding.wrote ? " wrote" : " read";
    if (std::strcmp(description, "heap-use-after-free") == 0) {
        sentence.add(access).add(
            " storage already freed, through an invalid iterator, pointer or reference");
        FreedBlock block{};
        if (freedBlockAt(finding.address, block)) {
            sentence.add(": its block of ").number(block.size).add(" bytes");
            if (*placeOf(block.made).statement != '\0') {
                sentence.add(" from ").add(placeOf(block.made).statement);
            }
            if (block.freed != 0) {
                sentence.add(" was freed by ");
                origin(sentence, block.freed);
            } else {
                sentence.add(" was freed");
            }
        }
    } else if (std::strcmp(description, "heap-buffer-overflow") == 0) {
        sentence.add(access).add(" past the end of a block: an index out of range, or an "
                                 "iterator past the end");
    } else if (std::strcmp(description, "stack-use-after-scope") == 0 ||
               std::strcmp(description, "stack-use-after-return") == 0) {
        sentence.add(" used a reference or pointer to a variable that no longer exists");
    } else if (std::strcmp(description, "stack-overflow") == 0) {
        sentence.add(" ran out of stack, in a recursion too deep or without end");
    } else if (std::strcmp(description, "double-free") == 0) {
        sentence.add(" freed a block that was freed before");
    } else {
        sentence.add(": the address sanitizer found a ").add(description);
    }
}

// The sentence for what stopped the program, from the report's words.
void reported(Sentence &sentence, const Tail &tail)
{
    // GNU's checked mode: "FILE:LINE:", "In function:" and the function,
    // then "Error: WORDS", up to a blank line.
    const char *function = tail.find("\nIn function:\n");
    const char *words = function != nullptr ? std::strstr(function, "\nError: ") : nullptr;
    if (words != nullptr) {
        words += std::strlen("\nError: ");
        std::size_t count = upTo(words, "\n\n");
        count -= count > 0 && words[count - 1] == '.' ? 1 : 0;
        sentence.add(misuse(words, count)).quoted(words, count);
    } else if (const char *failed = tail.find(" failed: ")) {
        // libc++ from 15 on: "FILE:LINE: assertion CONDITION failed: WORDS".
        failed += std::strlen(" failed: ");
        const std::size_t count = upTo(failed, "\n");
        sentence.add(misuse(failed, count)).quoted(failed, count);
    } else if (const char *older = tail.find("' failed. ")) {
        // libc++ 14: "FILE:LINE: _LIBCPP_ASSERT 'CONDITION' failed. WORDS".
        older += std::strlen("' failed. ");
        const std::size_t count = upTo(older, "\n");
        sentence.add(misuse(older, count)).quoted(older, count);
    } else if (const char *assertion = tail.find("Assertion '")) {
        // GNU's: "FILE:LINE: FUNCTION: Assertion 'CONDITION' failed.".
        const std::size_t count = upTo(assertion, "\n");
        sentence.add(" broke a rule of the library").quoted(assertion, count);
    } else if (const char *own = tail.find("Assertion `")) {
        // The C library's, for the program's own assert.
        const std::size_t count = upTo(own, "\n");
        sentence.add(" failed an assertion").quoted(own, count);
    } else if (const char *undefined = tail.find("runtime error: ")) {
        undefined += std::strlen("runtime error: ");
        sentence.add(" did what C++ leaves undefined").quoted(undefined, upTo(undefined, "\n"));
    } else if (const char *thrown = tail.find("after throwing an instance of '")) {
        thrown += std::strlen("after throwing an instance of '");
        sentence.add(" threw ").add(thrown, upTo(thrown, "'"));
        sentence.add(", and nothing caught it");
        if (const char *what = tail.find("what():  ")) {
            what += std::strlen("what():  ");
            sentence.quoted(what, upTo(what, "\n"));
        }
    } else if (const char *uncaught = tail.find("uncaught exception of type ")) {
        uncaught += std::strlen("uncaught exception of type ");
        const std::size_t count = upTo(uncaught, "\n");
        const char *colon = std::strstr(uncaught, ": ");
        const std::size_t type = colon != nullptr && colon < uncaught + count
                                     ? static_cast<std::size_t>(colon - uncaught)
                                     : count;
        sentence.add(" threw ").add(uncaught, type).add(", and nothing caught it");
        if (type + 2 < count) {
            sentence.quoted(uncaught + type + 2, count - type - 2);
        }
    } else {
        sentence.add(" was stopped; the checks' report may say why");
    }
}

// A lock, taken if it comes free within a moment: one that this thread
// holds, stopped inside the annotator or the C library's output, never
// does, and is left as it is.
template <class Lock> bool takeSoon(Lock &lock)
{
    for (int tries = 0; tries < 200; ++tries) {
        if (lock.try_lock()) {
            return true;
        }
        ::usleep(1000);
    }
    return false;
}

// The C library's lock of standard output, which a line takes first.
struct OutputLock {
    static bool try_lock() { return ::ftrylockfile(stdout) == 0; }
    static void unlock() { ::funlockfile(stdout); }
};

// Once, on the thread that was stopped: the program's text so far and its
// line's annotation, taking the locks in the order a line takes them,
// then the sentence. The locks are kept: no other thread writes a line
// after it, until the process ends.
void sayStopped(bool leaked)
{
    if (stopped.exchange(true)) {
        return;
    }
    OutputLock output;
    if (takeSoon(output) && takeSoon(lineLock)) {
        std::fflush(stdout);
        // The line's end takes heapLock, which must come free.
        if (takeSoon(heapLock)) {
            heapLock.unlock();
            closeLines(Ending::stopped);
        }
    }
    Tail tail;
    readTail(tail);
    Sentence sentence;
    if (leaked) {
        sentence.add("[error] the program ended without freeing every block it allocated");
        if (const char *summary = tail.find("SUMMARY: ")) {
            sentence.quoted(summary, upTo(summary, "\n"));
        }
        sentence.say();
        return;
    }
    heap::Place place;
    if (takeSoon(heapLock)) {
        place = statementNow();
        heapLock.unlock();
    }
    subject(sentence, place);
    if (finding.any) {
        addressFinding(sentence);
    } else {
        reported(sentence, tail);
    }
    sentence.say();
}

extern "C" void onReport(const char * /*text*/)
{
    finding.any = true;
    const char *description = __asan_get_report_description();
    std::snprintf(finding.description.data(), finding.description.size(), "%s",
                  description != nullptr ? description : "mistake");
    finding.address = reinterpret_cast<std::uintptr_t>(__asan_get_report_address());
    finding.wrote = __asan_get_report_access_type() != 0;
}

// Every sanitizer's finding ends here, the leak checker's at exit too,
// after the annotator's exit step.
extern "C" void onDeath()
{
    Tail tail;
    readTail(tail);
    sayStopped(!finding.any && tail.find("LeakSanitizer") != nullptr);
}

extern "C" void onAbort(int /*signal*/)
{
    sayStopped(false);
}

} // namespace

void startChecks()
{
    const char *path = std::getenv("HEAP_REPORT");
    if (path == nullptr || *path == '\0') {
        return;
    }
    report = system::createFile(path, true);
    system::forget("HEAP_REPORT");
    if (report.number < 0 || ::dup2(report.number, 2) != 2) {
        return;
    }
    apart = true;
    __asan_set_error_report_callback(onReport);
    __sanitizer_set_death_callback(onDeath);
    struct sigaction action {};
    action.sa_handler = onAbort;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    sigaction(SIGABRT, &action, nullptr);
}

bool errorsApart()
{
    return apart;
}

} // namespace explain

#else

namespace explain {

void startChecks()
{
}

bool errorsApart()
{
    return false;
}

} // namespace explain

#endif
