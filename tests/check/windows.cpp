/*
 * Replays a record of allocations and frees into one window per line, and compares the text these
 * give with the annotations found. rebuild() fills a Rebuilt; checkAgainst() passes each window
 * through formatted() and holds it against the note at the same index, where withOrigins() has
 * made one string of an annotation and its origin lines. Origins are numbered from 1 in the order
 * the record gives them, and differences are collected in Failures.
 */
#include "windows.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <unordered_map>

std::string formatted(bool atExit, const heap::Window &window, const Origins *origins)
{
    char text[heap::annotationRoom];
    heap::Names names;
    if (origins != nullptr) {
        // The lambda captures nothing and gets the list through names.context. The pointers it
        // returns point into the strings of `origins`, which must stay unchanged while
        // heap::format() runs.
        names.of = [](const void *context, heap::Origin origin) {
            const auto &all = *static_cast<const Origins *>(context);
            const auto &named = all.at(origin - 1);
            return heap::Place{named.first.c_str(), named.second.c_str()};
        };
        names.context = origins;
    }
    const std::size_t length = heap::format(text, atExit, window, names);
    std::string line(text, length);
    // The notes are lines without their newline, so it goes here too, or no comparison would
    // match.
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    return line;
}

// The lines that name origins, each joined to the annotation above it.
std::vector<std::string> withOrigins(const std::vector<std::string> &lines)
{
    std::vector<std::string> joined;
    const std::string indent(heap::labelWidth, ' ');
    bool annotation = false;
    for (const std::string &line : lines) {
        // The flag stays set across joined lines, so several indented lines in a row all go to the
        // same annotation. An indented line under anything else stands alone.
        if (annotation && line.compare(0, indent.size(), indent) == 0) {
            joined.back() += '\n' + line;
            continue;
        }
        // Only whether the line parses matters here; the parsed values are dropped.
        heap::Annotation ignored;
        annotation = heap::parse(line, 0, ignored);
        joined.push_back(line);
    }
    return joined;
}

// Pass a Rebuilt whose windows are empty, since window numbers are taken from their count. False
// means that the replay stopped early or had no exit; true can still come with failures added, so
// the caller must look at both.
bool rebuild(const std::string &path, Rebuilt &rebuilt, Failures &failures)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        failures.add("the run wrote no record to " + path);
        return false;
    }
    struct Block {
        std::uint64_t bytes;
        std::uint64_t from;
    };
    rebuilt.origins.clear();
    // The first origin of each origin's statement, by which the text
    // groups blocks.
    std::vector<heap::Origin> statements;
    const auto statementOf = [&](heap::Origin origin) {
        return origin == 0 ? heap::Origin{0} : statements.at(origin - 1);
    };
    std::unordered_map<std::uint64_t, Block> live;
    heap::record::Reader reader(in);
    heap::record::Event event;
    heap::Window window;
    std::vector<heap::Window> &windows = rebuilt.windows;
    bool exited = false;
    const auto where = [&]() { return path + ":" + std::to_string(reader.lineNumber()) + ": "; };
    // A window ends where the next line begins, or at exit; the reader has
    // seen that the line it stands under had its text by then.
    const auto end = [&]() {
        // The number is set after the push: with one window stored, the next is number 2.
        windows.push_back(window);
        window = heap::Window{};
        window.number = windows.size() + 1;
    };
    while (reader.next(event)) {
        switch (event.kind) {
        case heap::record::Kind::origin: {
            rebuilt.origins.emplace_back(event.text, event.operation);
            // The origin was added just above, so the search finds at least that one. Texts A, B,
            // A give statements 1, 2, 1.
            const auto same =
                std::find_if(rebuilt.origins.begin(), rebuilt.origins.end(),
                             [&](const auto &known) { return known.first == event.text; });
            statements.push_back(static_cast<heap::Origin>(same - rebuilt.origins.begin() + 1));
            break;
        }
        case heap::record::Kind::allocated:
            // The window's number is kept with the size because the free needs both: it is counted
            // in its own window, with the line the block came from.
            live[event.id] = Block{event.size, window.number};
            heap::add(window, event.size, false, window.number,
                      heap::Asked{event.origin, statementOf(event.origin)});
            break;
        case heap::record::Kind::freed: {
            const auto block = live.find(event.id);
            if (block == live.end()) {
                failures.add(where() + "block " + std::to_string(event.id) +
                             " freed, which is not allocated");
                return false;
            }
            heap::add(window, block->second.bytes, true, block->second.from,
                      heap::Asked{event.origin, statementOf(event.origin)});
            // Once erased, a second free of the same block is reported above as not allocated.
            live.erase(block);
            break;
        }
        case heap::record::Kind::line:
            end();
            break;
        case heap::record::Kind::text:
            // Text belongs to the window ended last. Resizing first gives lines that had no text
            // an empty entry, so that texts and windows keep the same index.
            rebuilt.texts.resize(windows.size());
            rebuilt.texts.back() = event.text;
            break;
        case heap::record::Kind::exit:
            end();
            exited = true;
            break;
        }
    }
    // The exit step adds a window but no line of text: three windows with the exit leave two
    // texts.
    rebuilt.texts.resize(windows.size() - (exited ? 1 : 0));
    if (!exited) {
        failures.add(path + ": the record ends before the exit step");
        return false;
    }
    // Blocks left over do not stop the comparison. The map is unordered, so neither is their order
    // in the report.
    for (const auto &block : live) {
        failures.add(path + ": block " + std::to_string(block.first) + ", " +
                     std::to_string(block.second.bytes) + " bytes allocated under line " +
                     std::to_string(block.second.from) + ", is never freed");
    }
    return true;
}

void checkAgainst(const Rebuilt &rebuilt, const std::vector<std::string> &notes, Failures &failures)
{
    // Notes and windows are paired by index, so with unequal counts the comparison ends here.
    if (rebuilt.windows.size() != notes.size()) {
        failures.add("the record gives " + counted(rebuilt.windows.size(), "window") +
                     ", the text " + counted(notes.size(), "annotation"));
        return;
    }
    for (std::size_t n = 0; n < notes.size(); ++n) {
        // The last window is the one rebuild() closed at the exit, which is formatted differently
        // from the rest.
        const std::string want =
            formatted(n + 1 == notes.size(), rebuilt.windows[n], &rebuilt.origins);
        if (notes[n] != want) {
            failures.add("annotation " + std::to_string(n + 1) + " is '" + notes[n] +
                         "', where the record gives '" + want + "'");
        }
    }
}
