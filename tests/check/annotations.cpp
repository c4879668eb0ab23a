// heap_check annotations NAME OUT ERRORS BOTH [--record FILE] [--row ROW]...
//
// Reads what NAME, an explained program, wrote: OUT its standard output,
// ERRORS its standard error, BOTH both streams in one file from a run of
// its own, and FILE the record of the run that wrote OUT and ERRORS. Passes
// when
// - there is one annotation under each line, in its place in BOTH, and one
//   at exit after the last line;
// - each is in the form the annotator writes, its blocks agree with its
//   totals, and each block freed under another line names an earlier line
//   that lists a block of that size still unfreed;
// - all that was allocated was freed;
// - each ROW, a row of tests/explain.cases given as
//   WHERE|LINE|STEP|ALLOCATED|FREED|KIND, holds for the line whose text,
//   less the spaces at its ends, is LINE;
// - with a record, the text under each line is what it gives for that
//   line's blocks, each free is of a block still allocated, and the record
//   ends at the exit step with every block freed.
#include "check.h"
#include "record.h"
#include "text.h"
#include "windows.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace {

using Text = std::vector<std::string>;

// What the program wrote: its standard output, its standard error, and
// both streams in one file from a run of their own.
struct Run {
    Text out;
    Text notes;
    Text both;
};

std::string inQuotes(const std::string &text)
{
    return "'" + text + "'";
}

// The annotations read back, with each line's blocks still unfreed by
// size, as far as the text lists them.
struct Read {
    std::vector<heap::Annotation> notes;
    std::vector<std::vector<std::uint64_t>> live;
    std::vector<bool> cut;
    heap::Counts totals{};
};

void checkBlocks(std::size_t n, const std::string &note, Read &read, Failures &failures)
{
    const heap::Window &window = read.notes[n].window;
    const std::uint64_t seen = window.counts[0] + window.counts[2];
    const std::size_t shown = static_cast<std::size_t>(std::min<std::uint64_t>(seen, heap::listed));
    read.cut[n] = seen > heap::listed;
    heap::Counts sums{};
    for (std::size_t i = 0; i < shown; ++i) {
        const heap::Listed &block = window.blocks.at(i);
        const std::size_t kind = block.freed ? 2 : 0;
        ++sums.at(kind);
        sums.at(kind + 1) += block.bytes;
        if (!block.freed) {
            read.live[n].push_back(block.bytes);
            continue;
        }
        const std::string word = "-" + std::to_string(block.bytes) +
                                 (block.from == n + 1 ? "" : "@" + std::to_string(block.from));
        if (block.from < 1 || block.from > n + 1) {
            failures.add("annotation " + std::to_string(n + 1) + ": " + inQuotes(word) +
                         " names line " + std::to_string(block.from) +
                         ", not an earlier one: " + inQuotes(note));
            continue;
        }
        const std::size_t from = static_cast<std::size_t>(block.from - 1);
        std::vector<std::uint64_t> &live = read.live[from];
        const auto at = std::find(live.begin(), live.end(), block.bytes);
        if (at != live.end()) {
            live.erase(at);
        } else if (!read.cut[from]) {
            failures.add("annotation " + std::to_string(n + 1) + ": " + inQuotes(word) +
                         " frees a block of " + std::to_string(block.bytes) +
                         " bytes that annotation " + std::to_string(from + 1) + " lists no +" +
                         std::to_string(block.bytes) +
                         " for that is still unfreed: " + inQuotes(note));
        }
    }
    const bool agree = read.cut[n] ? std::equal(sums.begin(), sums.end(), window.counts.begin(),
                                                std::less_equal<>())
                                   : sums == window.counts;
    if (!agree) {
        std::ostringstream said;
        said << sums[0] << ' ' << sums[1] << ' ' << sums[2] << ' ' << sums[3];
        failures.add("annotation " + std::to_string(n + 1) + ": its blocks sum to " + said.str() +
                     " (blocks and bytes allocated, blocks and bytes freed), " +
                     (read.cut[n] ? "more than" : "not") + " its totals: " + inQuotes(note));
    }
}

Read readAnnotations(const Text &notes, Failures &failures)
{
    Read read;
    read.notes.resize(notes.size());
    read.live.resize(notes.size());
    read.cut.resize(notes.size());
    for (std::size_t n = 0; n < notes.size(); ++n) {
        const std::string &note = notes[n];
        heap::Annotation &annotation = read.notes[n];
        const bool last = n + 1 == notes.size();
        const std::string place = "annotation " + std::to_string(n + 1);
        const std::string counts = note.substr(0, note.find('\n'));
        if (!heap::parse(counts, n + 1, annotation)) {
            failures.add(place + " is no annotation: " + inQuotes(note));
            continue;
        }
        if (annotation.atExit != last) {
            failures.add(place +
                         (last ? " is the last, not the one at exit: "
                               : " is one at exit, before the last line's: ") +
                         inQuotes(note));
        } else if (!annotation.words.empty()) {
            failures.add(place + " gives no counts: " + inQuotes(note));
        } else {
            // The form is the annotator's to the byte: widths, plurals,
            // "untouched" for nothing, -N@L only for another line, and how
            // many more a list cut short leaves out.
            if (formatted(last, annotation.window) != counts) {
                failures.add(place + " is not in the annotator's form, " +
                             inQuotes(formatted(last, annotation.window)) + ": " +
                             inQuotes(counts));
            }
            checkBlocks(n, note, read, failures);
        }
        for (std::size_t i = 0; i < read.totals.size(); ++i) {
            read.totals.at(i) += annotation.window.counts.at(i);
        }
    }
    return read;
}

// Line N and its annotation are lines 2N - 1 and 2N of both streams' file,
// and the one at exit its last.
void checkBoth(const Run &run, Failures &failures)
{
    const Text &out = run.out;
    const Text &notes = run.notes;
    const Text &both = run.both;
    if (both.size() != out.size() + notes.size()) {
        failures.add("with both streams in one file, " + counted(both.size(), "line") +
                     ", expected " + std::to_string(out.size() + notes.size()));
        return;
    }
    for (std::size_t n = 0; n < out.size(); ++n) {
        if (both[2 * n] != out[n] || both[(2 * n) + 1] != notes[n]) {
            failures.add("with both streams in one file, line " + std::to_string(n + 1) +
                         " and its annotation are not lines " + std::to_string((2 * n) + 1) +
                         " and " + std::to_string((2 * n) + 2) + ": " + inQuotes(both[2 * n]) +
                         ", " + inQuotes(both[(2 * n) + 1]));
        }
    }
    if (both.back() != notes.back()) {
        failures.add("with both streams in one file, the annotation at exit is not line " +
                     std::to_string(both.size()) + ", the last");
    }
}

// The one line of OUT that reads KEY, less the spaces at its ends,
// numbered from 1, or 0.
std::size_t lineReading(const std::string &key, const Text &out, const std::string &said,
                        Failures &failures)
{
    std::size_t n = 0;
    for (std::size_t line = 1; line <= out.size(); ++line) {
        if (trimmed(out[line - 1]) == key) {
            if (n != 0) {
                failures.add(said + ": lines " + std::to_string(n) + " and " +
                             std::to_string(line) + " both read " + inQuotes(key));
            }
            n = line;
        }
    }
    if (n == 0) {
        failures.add(said + ": no line of the output reads " + inQuotes(key));
    }
    return n;
}

// The count of blocks a row's RULE asks for, where COUNTS are the line's:
// a number, "some" (one or more), or "allocated - 1".
std::string wanted(const std::string &rule, std::uint64_t blocks, const heap::Counts &counts)
{
    if (rule == "some") {
        return blocks == 0 ? "one or more" : std::to_string(blocks);
    }
    if (rule == "allocated - 1") {
        return counts[0] == 0 ? "-1" : std::to_string(counts[0] - 1);
    }
    return rule;
}

// One row of tests/explain.cases: WHERE|LINE|STEP|ALLOCATED|FREED|KIND.
void checkRow(const std::string &row, const Run &run, const Read &read, Failures &failures)
{
    std::vector<std::string> fields;
    std::istringstream in(row);
    for (std::string field; std::getline(in, field, '|');) {
        fields.push_back(field);
    }
    if (fields.size() != 6) {
        throw std::runtime_error("the row " + inQuotes(row) +
                                 " is not WHERE|LINE|STEP|ALLOCATED|FREED|KIND");
    }
    const std::string &key = fields[1];
    const std::string &kind = fields[5];
    // Configuring let the kind be "libraries" or "standard [clause]" alone.
    std::string said = kind == "libraries"
                           ? "libraries row (what the libraries we build with do, and a "
                             "library is free not to)"
                           : "standard row (what follows from what the standard requires, " +
                                 kind.substr(kind.find(' ') + 1) + ")";
    said += " of " + fields[0] + ", " + fields[2];
    const std::size_t n = lineReading(key, run.out, said, failures);
    if (n == 0) {
        return;
    }
    const heap::Counts &counts = read.notes[n - 1].window.counts;
    for (std::size_t which = 0; which < 2; ++which) {
        const std::string &rule = fields[3 + which];
        const std::uint64_t blocks = counts.at(2 * which);
        const std::string want = wanted(rule, blocks, counts);
        if (rule != "-" && std::to_string(blocks) != want) {
            std::string failure = said + ", line " + std::to_string(n) + " " + inQuotes(key) + ": ";
            failure +=
                std::to_string(blocks) + (which == 0 ? " blocks allocated" : " blocks freed");
            failure += ", expected " + want + (want == rule ? "" : " (" + rule + ")");
            failures.add(failure + ": " + inQuotes(run.notes[n - 1]));
        }
    }
}

// The record of the run that wrote OUT and NOTES: its lines' texts are
// those of OUT, and the text under each line what it gives for its blocks.
void checkRecord(const std::string &path, const Run &run, Failures &failures)
{
    const Text &out = run.out;
    Rebuilt rebuilt;
    if (!rebuild(path, rebuilt, failures)) {
        return;
    }
    if (rebuilt.texts.size() != out.size()) {
        failures.add(path + ": the record holds the text of " +
                     counted(rebuilt.texts.size(), "line") + ", where the program wrote " +
                     counted(out.size(), "line"));
    }
    for (std::size_t n = 0; n < rebuilt.texts.size() && n < out.size(); ++n) {
        std::string text = rebuilt.texts[n];
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        const std::string shown = out[n].substr(0, heap::record::textKept);
        if (text != shown) {
            failures.add(path + ": the text of line " + std::to_string(n + 1) + " is " +
                         inQuotes(rebuilt.texts[n]) + ", where the line reads " + inQuotes(shown));
        }
    }
    checkAgainst(rebuilt, run.notes, failures);
}

} // namespace

int checkAnnotations(const Arguments &arguments)
{
    if (arguments.size() < 4) {
        std::cerr << "usage: heap_check annotations NAME OUT ERRORS BOTH [--record FILE] "
                     "[--row ROW]...\n";
        return 2;
    }
    const std::string &name = arguments[0];
    std::string record;
    std::vector<std::string> rows;
    for (std::size_t i = 4; i < arguments.size(); i += 2) {
        if (i + 1 == arguments.size() || (arguments[i] != "--record" && arguments[i] != "--row")) {
            std::cerr << "heap_check annotations: " << inQuotes(arguments[i])
                      << " is not --record FILE or --row ROW\n";
            return 2;
        }
        if (arguments[i] == "--record") {
            record = arguments[i + 1];
        } else {
            rows.push_back(arguments[i + 1]);
        }
    }
    const Run run{readLines(arguments[1]), withOrigins(readLines(arguments[2])),
                  withOrigins(readLines(arguments[3]))};
    const Text &out = run.out;
    const Text &notes = run.notes;

    Failures failures;
    if (notes.size() != out.size() + 1) {
        // With the annotations out of step with the lines, nothing else can be read.
        failures.add(counted(out.size(), "line") + " and " + counted(notes.size(), "annotation") +
                     ", expected one under each line and one at exit");
        return failures.report(name);
    }
    checkBoth(run, failures);
    const Read read = readAnnotations(notes, failures);
    if (read.totals[0] != read.totals[2] || read.totals[1] != read.totals[3]) {
        failures.add(std::to_string(read.totals[0]) + " blocks (" + std::to_string(read.totals[1]) +
                     " bytes) allocated in all, but " + std::to_string(read.totals[2]) + " (" +
                     std::to_string(read.totals[3]) +
                     " bytes) freed: the standard's containers give back at destruction all the "
                     "storage they took ([container.requirements.general])");
    }
    for (const std::string &row : rows) {
        checkRow(row, run, read, failures);
    }
    if (!record.empty()) {
        checkRecord(record, run, failures);
    }
    if (!failures.empty()) {
        return failures.report(name);
    }
    std::cout << "ok: " << name << ": " << counted(out.size(), "line") << ", each annotated, "
              << counted(rows.size(), "row") << " as expected, "
              << counted(static_cast<std::size_t>(read.totals[0]), "block")
              << " allocated, all freed" << (record.empty() ? "" : ", as the record has them")
              << '\n';
    return 0;
}

// The first annotation in ERRORS counts N blocks allocated and N freed: a
// program that gave back every block it took, each found again.
int checkFreed(const Arguments &arguments)
{
    if (arguments.size() != 2) {
        std::cerr << "usage: heap_check freed ERRORS N\n";
        return 2;
    }
    const std::uint64_t all = std::stoull(arguments[1]);
    std::ifstream in(arguments[0], std::ios::binary);
    std::string line;
    heap::Annotation annotation;
    if (!std::getline(in, line) || !heap::parse(line, 1, annotation) || annotation.atExit) {
        std::cerr << arguments[0] << ": no annotation under a line first, but '" << line << "'\n";
        return 1;
    }
    const heap::Counts &counts = annotation.window.counts;
    if (counts[0] != all || counts[2] != all) {
        std::cerr << arguments[0] << ": " << all << " blocks held and given back in all, but the "
                  << "annotation counts " << counts[0] << " allocated and " << counts[2]
                  << " freed\n";
        return 1;
    }
    std::cout << "ok: " << all << " blocks allocated and freed, each counted\n";
    return 0;
}
