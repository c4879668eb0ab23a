// heap_check origins: the blocks a record names for one statement of a
// program, against a row of tests/origins.cases.
#include "check.h"
#include "record.h"
#include "text.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The line of LINES that ends with the marker "// origin: NAME", from 1,
// or 0.
std::size_t markedLine(const std::vector<std::string> &lines, const std::string &name)
{
    // The marker must be the very end of the line: "// origin: a" is not found in "// origin: ab",
    // nor where a space follows it. The first line that has it wins.
    const std::string marker = "// origin: " + name;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string &line = lines[n];
        if (line.size() >= marker.size() &&
            line.compare(line.size() - marker.size(), marker.size(), marker) == 0) {
            return n + 1;
        }
    }
    return 0;
}

// What the record says of one statement: its blocks in order, a free as
// its size; the operations that asked, each once; the lines they stand
// under.
struct Said {
    // Each block is its kind's character and its size, with a space between blocks. A statement
    // that asked for nothing leaves this empty, which checkOrigins takes as "nothing".
    std::string blocks;
    std::string operations;
    std::string under;
};

void append(std::string &list, const std::string &item, const char *between)
{
    // Both sides are wrapped in ", " so that only a whole entry counts as present: with "new,
    // delete" in the list, "new" is left out but "new[]" is added. An empty item adds nothing.
    if (item.empty() || (", " + list + ", ").find(", " + item + ", ") != std::string::npos) {
        return;
    }
    list += (list.empty() ? "" : between) + item;
}

// Reads the record once, from front to back. An origin must be named before a block uses it, and a
// block allocated before it is freed; otherwise at() throws, and main reports the check as failed.
Said readStatement(std::istream &record, const std::string &statement)
{
    heap::record::Reader reader(record);
    heap::record::Event event;
    std::vector<std::pair<std::string, std::string>> origins;
    std::map<std::uint64_t, std::uint64_t> sizes;
    std::vector<std::string> lineTexts;
    // The window's events of the statement wait for its line's text.
    std::vector<std::size_t> waiting;
    Said said;
    std::vector<std::string> under;
    const auto take = [&](const heap::record::Event &block, std::uint64_t bytes) {
        const heap::Origin origin = block.origin;
        // Origins count from 1 in the order the record names them, so origin N is at N - 1, and 0
        // stands for none known.
        if (origin == 0 || origins.at(origin - 1).first != statement) {
            return;
        }
        said.blocks += std::string(said.blocks.empty() ? "" : " ") + static_cast<char>(block.kind) +
                       std::to_string(bytes);
        append(said.operations, origins.at(origin - 1).second, ", ");
        // The index is that of the slot added next, which stays empty until the line's text is
        // read.
        waiting.push_back(under.size());
        under.emplace_back();
    };
    while (reader.next(event)) {
        switch (event.kind) {
        case heap::record::Kind::origin:
            origins.emplace_back(event.text, event.operation);
            break;
        case heap::record::Kind::allocated:
            // Kept for the blocks of every statement, since the one looked for may free a block
            // that another allocated, and a free is looked up here by its id.
            sizes[event.id] = event.size;
            take(event, event.size);
            break;
        case heap::record::Kind::freed:
            take(event, sizes.at(event.id));
            break;
        // The line's text comes in an event of its own after this one, so the waiting blocks go on
        // waiting.
        case heap::record::Kind::line:
            break;
        case heap::record::Kind::text:
        case heap::record::Kind::exit:
            for (const std::size_t at : waiting) {
                under.at(at) = event.kind == heap::record::Kind::exit ? "[at exit]" : event.text;
            }
            // Without this, the next line's text would overwrite that of blocks already placed.
            waiting.clear();
            break;
        }
    }
    // Joined only now, so that the texts stand in the order of the blocks. A slot that no text or
    // exit filled is empty, and append leaves it out.
    for (const std::string &text : under) {
        append(said.under, text, " / ");
    }
    return said;
}

// What the text under the lines, in ERRORS, says of the statement: its
// blocks from every line that names it, a free as its size, and the
// operations, each once, as in the record's.
std::string textOf(const std::vector<std::string> &errors, const std::string &statement)
{
    std::string blocks;
    std::string operations;
    const std::string indent(heap::labelWidth, ' ');
    for (const std::string &line : errors) {
        const std::size_t at = line.find("  " + statement);
        // Only lines indented by the full label width are read as annotations; the program's other
        // output is passed over, even where it names the statement.
        if (line.compare(0, indent.size(), indent) != 0 || at == std::string::npos) {
            continue;
        }
        std::istringstream words(line.substr(0, at));
        for (std::string word; words >> word;) {
            // What follows "@" is cut, as the record's list has no such part; a word without "@"
            // is kept whole.
            blocks += (blocks.empty() ? "" : " ") + word.substr(0, word.find('@'));
        }
        std::string rest = line.substr(at + 2 + statement.size());
        // With " new, delete" left, start is 1 and end 4, which gives "new"; start is then 6 and
        // no comma follows, so "delete" is taken to the end and the loop stops.
        for (std::size_t start = rest.find_first_not_of(' '); start != std::string::npos;) {
            const std::size_t end = rest.find(", ", start);
            append(operations, rest.substr(start, end == std::string::npos ? end : end - start),
                   ", ");
            start = end == std::string::npos ? end : end + 2;
        }
    }
    return blocks.empty() ? "nothing" : blocks + " " + operations;
}

// The parts of TEXT, " / " between them.
std::vector<std::string> alternatives(const std::string &text)
{
    std::vector<std::string> parts;
    // "a / b" gives "a" from 0 to 1, then "b" from 4. An empty text still gives one part, an empty
    // one.
    for (std::size_t at = 0; at != std::string::npos;) {
        const std::size_t end = text.find(" / ", at);
        parts.push_back(text.substr(at, end == std::string::npos ? end : end - at));
        at = end == std::string::npos ? end : end + 3;
    }
    return parts;
}

// What a row says a build of GNU's library, or LLVM's, may give: any of
// several, " / " between them, "the same" standing for GNU's.
std::vector<std::string> wantedOf(const std::vector<std::string> &fields, bool gnu)
{
    std::vector<std::string> wanted;
    for (const std::string &one : alternatives(fields[gnu ? 3 : 4])) {
        // Replaced by all of GNU's alternatives, not one: with "A / B" for GNU's, "the same / C"
        // gives A, B and C.
        if (one == "the same") {
            const std::vector<std::string> same = alternatives(fields[3]);
            wanted.insert(wanted.end(), same.begin(), same.end());
        } else {
            wanted.push_back(one);
        }
    }
    return wanted;
}

} // namespace

// A malformed call or row returns 2 before any file is read. After that, the record is compared
// with the row, and the text with the record.
int checkOrigins(const Arguments &arguments)
{
    if (arguments.size() != 6) {
        std::cerr << "usage: heap_check origins RECORD ERRORS SOURCE ROOT ROW LIBRARY\n";
        return 2;
    }
    const std::string &record = arguments[0];
    const std::string &errors = arguments[1];
    const std::string &source = arguments[2];
    const std::string &root = arguments[3];
    const std::string &library = arguments[5];
    // case | marker | under | GNU's | LLVM's
    std::vector<std::string> fields;
    std::istringstream row(arguments[4]);
    // A row that ends right after its last "|" has no field there, as getline finds nothing more
    // to read, so it is refused as too short.
    for (std::string field; std::getline(row, field, '|');) {
        fields.push_back(trimmed(field));
    }
    if (fields.size() != 5 || (library != "gnu" && library != "llvm")) {
        std::cerr << "heap_check origins: the row '" << arguments[4]
                  << "' has not the five fields, or the library '" << library
                  << "' is neither gnu nor llvm\n";
        return 2;
    }
    const std::string &marker = fields[1];
    Failures failures;
    const std::size_t line = markedLine(readLines(source), marker);
    if (line == 0) {
        failures.add(source + ": no line ends with '// origin: " + marker + "'");
        return failures.report(marker);
    }
    std::string file = source;
    // The statement must equal the record's letter for letter. ROOT is cut as it stands, so it
    // needs its last slash: "/src/" makes "/src/a.cpp" into "a.cpp".
    if (file.compare(0, root.size(), root) == 0) {
        file.erase(0, root.size());
    }
    const std::string statement = file + ":" + std::to_string(line);
    std::ifstream in(record, std::ios::binary);
    if (!in) {
        throw std::runtime_error("the run wrote no record to " + record);
    }
    const Said said = readStatement(in, statement);
    const std::vector<std::string> wanted = wantedOf(fields, library == "gnu");
    const std::string got = said.blocks.empty() ? "nothing" : said.blocks + " " + said.operations;
    if (std::find(wanted.begin(), wanted.end(), got) == wanted.end()) {
        failures.add(statement + " (" + marker + "): the record gives '" + got + "', expected '" +
                     fields[library == "gnu" ? 3 : 4] + "'");
    }
    const std::string shown = textOf(readLines(errors), statement);
    // Held against the record and not the row, so a disagreement between the two outputs is told
    // even where the row has already failed.
    if (shown != got) {
        failures.add(statement + " (" + marker + "): the text under the lines gives '" + shown +
                     "', the record '" + got + "'");
    }
    // A "*" in the row accepts any line, and a statement without blocks stands under none, so
    // neither is compared.
    if (fields[2] != "*" && !said.blocks.empty() && said.under != fields[2]) {
        failures.add(statement + " (" + marker + "): its blocks stand under '" + said.under +
                     "', expected '" + fields[2] + "'");
    }
    if (!failures.empty()) {
        return failures.report(fields[0] + ", " + marker);
    }
    std::cout << "ok: " << statement << " (" << marker << "): " << got << ", under '" << said.under
              << "'\n";
    return 0;
}
