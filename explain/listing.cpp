// Lists an explained program's source with each statement's blocks beside
// it, from the record of every block that the program wrote where
// HEAP_RECORD named: every line of each file the record's origins name,
// numbered, and beside a line the blocks its statement allocated (+N) and
// freed (-N, the size of the block), in order, and the operations that
// asked; then the blocks no statement of the program asked for, summed.
//
// A line that ends with a prediction, "// heap: +8 -4", is checked against
// what its statement did, and how each went is said on standard output.
// With --answers, what the statement of each line that asks for a
// prediction did is written instead, for an exercise's answers.
//
// Usage: heap_listing NAME RECORD ROOT LISTING_FILE [SOURCE...]
//        heap_listing --answers RECORD ROOT ANSWERS_FILE
// ROOT is the folder that the record's statements are relative to; each
// SOURCE, a file of the program's own, has its predictions checked even
// where the record names none of its lines.
#include "predictions.h"
#include "record.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// How wide the source stands before the blocks, and the blocks before the
// operations, at most: a longer one pushes what follows it to the right.
constexpr std::size_t sourceColumn = 48;
constexpr std::size_t blocksColumn = 24;
// The operations a line names, and how much of each.
constexpr std::size_t operationsNamed = 2;
constexpr std::size_t operationRoom = 48;

// Blocks allocated, bytes allocated, blocks freed, bytes freed.
struct Sums {
    std::uint64_t allocated = 0;
    std::uint64_t allocatedBytes = 0;
    std::uint64_t freed = 0;
    std::uint64_t freedBytes = 0;

    void add(std::uint64_t bytes, bool free)
    {
        (free ? freed : allocated) += 1;
        (free ? freedBytes : allocatedBytes) += bytes;
    }
    [[nodiscard]] std::uint64_t blocks() const { return allocated + freed; }
};

// What one statement did: every block it allocated (+N) and freed (-N,
// the block's size), in order, summed too, and the operations that asked,
// in the order first seen.
struct Statement {
    std::vector<std::int64_t> blocks;
    Sums sums;
    std::vector<std::string> operations;
};

struct File {
    std::string path;
    std::map<std::uint64_t, Statement> lines;
};

// Where an origin points: a file of `files` and its line, or nowhere
// (`file` past them) for the runtime's.
struct Place {
    std::size_t file = 0;
    std::uint64_t line = 0;
    std::string operation;
};

struct Listing {
    std::vector<File> files; // in the order the record first names them
    std::vector<Place> origins{Place{~std::size_t{0}, 0, ""}}; // origin 0
    Sums runtime; // of origin 0, and of origins that name no statement
    bool named = false;
};

std::string counted(std::uint64_t count, const char *what)
{
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

std::string said(const Sums &sums)
{
    if (sums.blocks() == 0) {
        return "none";
    }
    return counted(sums.allocated, "block") + " allocated (" + std::to_string(sums.allocatedBytes) +
           " bytes), " + std::to_string(sums.freed) + " freed (" + std::to_string(sums.freedBytes) +
           " bytes)";
}

// A statement's "path:line" as a place in the listing's files.
void name(Listing &listing, const heap::record::Event &event)
{
    Place place;
    place.operation = event.operation;
    place.file = ~std::size_t{0};
    if (!event.text.empty()) {
        const std::size_t colon = event.text.rfind(':');
        const std::string number = colon == std::string::npos ? "" : event.text.substr(colon + 1);
        if (colon == 0 || number.empty() ||
            number.find_first_not_of("0123456789") != std::string::npos || number.size() > 9) {
            throw std::runtime_error("origin " + std::to_string(event.origin) + " names '" +
                                     event.text + "', which is not FILE:LINE");
        }
        const std::string path = event.text.substr(0, colon);
        place.line = std::stoull(number);
        const auto known = std::find_if(listing.files.begin(), listing.files.end(),
                                        [&](const File &file) { return file.path == path; });
        place.file = static_cast<std::size_t>(known - listing.files.begin());
        if (known == listing.files.end()) {
            listing.files.push_back(File{path, {}});
        }
    }
    listing.origins.push_back(place);
    listing.named = true;
}

// Counts the block of `bytes` that `event` allocates or frees.
void count(Listing &listing, const heap::record::Event &event, std::uint64_t bytes)
{
    const bool freed = event.kind == heap::record::Kind::freed;
    const Place &place = listing.origins.at(event.origin);
    if (place.file >= listing.files.size()) {
        listing.runtime.add(bytes, freed);
        return;
    }
    Statement &statement = listing.files[place.file].lines[place.line];
    const auto size = static_cast<std::int64_t>(bytes);
    statement.blocks.push_back(freed ? -size : size);
    statement.sums.add(bytes, freed);
    std::vector<std::string> &operations = statement.operations;
    if (!place.operation.empty() &&
        std::find(operations.begin(), operations.end(), place.operation) == operations.end()) {
        operations.push_back(place.operation);
    }
}

Listing read(std::istream &in)
{
    Listing listing;
    std::unordered_map<std::uint64_t, std::uint64_t> inUse; // block to its size
    heap::record::Reader reader(in);
    heap::record::Event event;
    while (reader.next(event)) {
        if (event.kind == heap::record::Kind::origin) {
            name(listing, event);
        } else if (event.kind == heap::record::Kind::allocated) {
            inUse[event.id] = event.size;
            count(listing, event, event.size);
        } else if (event.kind == heap::record::Kind::freed) {
            const auto block = inUse.find(event.id);
            if (block == inUse.end()) {
                throw std::runtime_error("line " + std::to_string(reader.lineNumber()) +
                                         ": block " + std::to_string(event.id) +
                                         " freed a second time");
            }
            count(listing, event, block->second);
            inUse.erase(block);
        }
    }
    return listing;
}

// A line of source as the listing shows it: tabs as spaces, and each
// character that is no printable ASCII as "?", one for all the bytes of a
// character of UTF-8.
std::string shown(const std::string &line)
{
    std::string text;
    for (const char byte : line) {
        if (byte == '\t') {
            text.append(4 - (text.size() % 4), ' ');
        } else if (byte == '\r' || (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U) {
            continue;
        } else {
            text += byte >= ' ' && byte <= '~' ? byte : '?';
        }
    }
    return text;
}

std::string blocksOf(const Statement &statement)
{
    const std::size_t listed = std::min(statement.blocks.size(), heap::listed);
    std::string text = heap::listing::blocksText(statement.blocks, listed);
    if (statement.sums.blocks() > listed) {
        text += " and " + std::to_string(statement.sums.blocks() - listed) + " more (" +
                std::to_string(statement.sums.allocated) + " allocated, " +
                std::to_string(statement.sums.freed) + " freed)";
    }
    return text;
}

std::string operationsOf(const Statement &statement)
{
    std::string text;
    const std::vector<std::string> &operations = statement.operations;
    for (std::size_t i = 0; i < operations.size() && i < operationsNamed; ++i) {
        std::string operation = operations[i];
        if (operation.size() > operationRoom) {
            operation.resize(operationRoom - 3);
            operation += "...";
        }
        text += (i == 0 ? "" : ", ") + shown(operation);
    }
    if (operations.size() > operationsNamed) {
        text += " and " + std::to_string(operations.size() - operationsNamed) + " more";
    }
    return text;
}

std::string padded(std::string text, std::size_t width)
{
    text.resize(std::max(text.size(), width), ' ');
    return text;
}

// The lines of a file the record names, as they are.
std::vector<std::string> sourceOf(const File &file, const std::string &root)
{
    const bool absolute = file.path.front() == '/' || (file.path.size() > 1 && file.path[1] == ':');
    const std::string path = absolute ? file.path : root + "/" + file.path;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path + ", which the record names");
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// What the statement of a line did, every block, or nothing.
const std::vector<std::int64_t> &blocksAt(const File &file, std::uint64_t line)
{
    static const std::vector<std::int64_t> none;
    const auto statement = file.lines.find(line);
    return statement == file.lines.end() ? none : statement->second.blocks;
}

// Each prediction of the file's lines, checked.
void check(const File &file, const std::vector<std::string> &source, heap::listing::Check &check)
{
    for (std::size_t i = 0; i < source.size(); ++i) {
        const heap::listing::Prediction prediction = heap::listing::predictionIn(source[i]);
        if (prediction.kind != heap::listing::Prediction::Kind::none) {
            check.take(file.path + ":" + std::to_string(i + 1), prediction, blocksAt(file, i + 1));
        }
    }
}

// The answer to each line that asks for a prediction: what its statement
// did, and the statement.
void answer(const File &file, const std::vector<std::string> &source, std::ostream &out)
{
    for (std::size_t i = 0; i < source.size(); ++i) {
        const heap::listing::Prediction prediction = heap::listing::predictionIn(source[i]);
        if (prediction.kind == heap::listing::Prediction::Kind::none) {
            continue;
        }
        const std::vector<std::int64_t> &blocks = blocksAt(file, i + 1);
        std::string statement = shown(source[i].substr(0, prediction.mark));
        statement.erase(0, statement.find_first_not_of(' '));
        statement.erase(statement.find_last_not_of(' ') + 1);
        out << file.path << ':' << i + 1 << ": "
            << (blocks.empty() ? "untouched" : heap::listing::blocksText(blocks, blocks.size()))
            << "    " << statement << '\n';
    }
}

void list(const File &file, const std::vector<std::string> &raw, std::ostream &out)
{
    std::vector<std::string> source(raw.size());
    std::transform(raw.begin(), raw.end(), source.begin(), shown);
    // Lines past the file's end are those of a record older than it.
    const std::uint64_t last = std::max<std::uint64_t>(source.size(), file.lines.rbegin()->first);
    std::size_t sourceWidth = 0;
    std::size_t blocksWidth = 0;
    for (const auto &[line, statement] : file.lines) {
        const std::size_t width = line >= 1 && line <= source.size()
                                      ? source[static_cast<std::size_t>(line - 1)].size()
                                      : 0;
        const std::size_t blocks = blocksOf(statement).size();
        sourceWidth = width <= sourceColumn ? std::max(sourceWidth, width) : sourceWidth;
        blocksWidth = blocks <= blocksColumn ? std::max(blocksWidth, blocks) : blocksWidth;
    }
    out << '\n' << file.path << '\n';
    const std::string numberWidth = std::to_string(std::max<std::uint64_t>(last, 9999));
    // Line 0 is code of no line of the file, which the compiler made.
    for (std::uint64_t line = std::min<std::uint64_t>(1, file.lines.begin()->first); line <= last;
         ++line) {
        const std::string text =
            line >= 1 && line <= source.size() ? source[static_cast<std::size_t>(line - 1)] : "";
        std::string number = std::to_string(line);
        number.insert(0, numberWidth.size() - number.size(), ' ');
        const auto statement = file.lines.find(line);
        if (statement == file.lines.end()) {
            out << number << " | " << text << '\n';
            continue;
        }
        out << number << " | " << padded(text, sourceWidth) << " | "
            << padded(blocksOf(statement->second), blocksWidth) << "  "
            << operationsOf(statement->second) << '\n';
    }
}

// The predictions of the program's own files that the record names no
// line of, as the root's, where they are in it: none of their statements
// touched the heap; or, where the build names no statements and there
// were blocks, that none can be checked.
void checkOthers(const Listing &listing, const std::vector<std::string> &others,
                 const std::string &root, heap::listing::Check &predictions)
{
    const bool checkable = listing.named || listing.runtime.blocks() == 0;
    for (const std::string &other : others) {
        File file{other, {}};
        if (other.compare(0, root.size() + 1, root + "/") == 0) {
            file.path = other.substr(root.size() + 1);
        }
        if (std::any_of(listing.files.begin(), listing.files.end(),
                        [&](const File &named) { return named.path == file.path; })) {
            continue;
        }
        check(file, sourceOf(file, root), predictions);
    }
    if (!checkable) {
        predictions.unchecked();
    }
}

void write(const std::string &name, const Listing &listing, const std::string &root,
           const std::vector<std::string> &others, std::ostream &out,
           heap::listing::Check &predictions)
{
    out << name << ": each statement's blocks, beside it\n"
        << "+N: a block of N bytes allocated; -N: a block of N bytes freed.\n";
    checkOthers(listing, others, root, predictions);
    if (!listing.named) {
        out << "\nThis build names no statements: its record says of no block which line of the "
               "program asked for it.\n"
            << "In all: " << said(listing.runtime) << ".\n";
        return;
    }
    for (const File &file : listing.files) {
        const std::vector<std::string> source = sourceOf(file, root);
        list(file, source, out);
        check(file, source, predictions);
    }
    out << "\nAsked for by no statement of the program (the runtime's): " << said(listing.runtime)
        << ".\n";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::cerr << "usage: heap_listing NAME RECORD ROOT LISTING_FILE [SOURCE...]\n"
                     "       heap_listing --answers RECORD ROOT ANSWERS_FILE\n";
        return 2;
    }
    const char *recordPath = argv[2];
    try {
        const std::string name = argv[1];
        const std::string root = argv[3];
        const std::string outPath = argv[4];
        std::ifstream record(recordPath, std::ios::binary);
        if (!record) {
            std::cerr << "heap_listing: cannot read " << recordPath << '\n';
            return 1;
        }
        const Listing listing = read(record);
        // Written whole first, so that a failure leaves no file cut short.
        std::ostringstream text;
        heap::listing::Check predictions;
        if (name == "--answers") {
            for (const File &file : listing.files) {
                answer(file, sourceOf(file, root), text);
            }
        } else {
            write(name, listing, root, std::vector<std::string>(argv + 5, argv + argc), text,
                  predictions);
        }
        std::ofstream out(outPath, std::ios::binary);
        out << text.str();
        out.close();
        if (!out) {
            std::cerr << "heap_listing: cannot write " << outPath << '\n';
            return 1;
        }
        std::cout << predictions.said() << std::flush;
    } catch (const std::exception &error) {
        std::cerr << "heap_listing: " << recordPath << ": " << error.what() << '\n';
        return 1;
    }
    return 0;
}
