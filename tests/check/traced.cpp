// heap_check traced NAME TRACE RECORD ERRORS
//
// Compares two counts of the heap's traffic of NAME, made apart: TRACE,
// valgrind's log of the plain program's calls of operator new and delete
// (--trace-malloc=yes), each with its size or address, and the explained
// build's annotations, ERRORS, through RECORD, the record of every block of
// the run that wrote them. Passes when valgrind's calls are the record's,
// in the same order: each operator new the record's next block allocated,
// of its size, and each operator delete of a block (a null one is none) the
// record's next free, of the very block that valgrind's address names; and
// when the text under each line is what the record gives for its blocks.
#include "check.h"
#include "record.h"
#include "text.h"
#include "windows.h"

#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <string>
#include <unordered_map>

namespace {

// The record's blocks, one allocation or free at a time, with the line each
// stands under.
class Blocks {
public:
    explicit Blocks(std::istream &in) : reader_(in) {}

    bool next(heap::record::Event &event)
    {
        while (reader_.next(event)) {
            if (event.kind == heap::record::Kind::line) {
                ++line_;
            } else if (event.kind == heap::record::Kind::allocated) {
                sizes_[event.id] = Born{event.size, line_ + 1};
                return true;
            } else if (event.kind == heap::record::Kind::freed) {
                return true;
            }
        }
        return false;
    }

    // What the text under its line would show of EVENT: +N, -N or -N@L.
    [[nodiscard]] std::string shown(const heap::record::Event &event) const
    {
        const auto born = sizes_.find(event.id);
        if (born == sizes_.end()) {
            return "-? (block " + std::to_string(event.id) + ", never allocated)";
        }
        const bool freed = event.kind == heap::record::Kind::freed;
        const std::string from =
            freed && born->second.line != line_ + 1 ? "@" + std::to_string(born->second.line) : "";
        return (freed ? "-" : "+") + std::to_string(born->second.bytes) + from + " (block " +
               std::to_string(event.id) + ")";
    }

    [[nodiscard]] std::uint64_t line() const { return line_ + 1; }
    // The block ID as valgrind's free names it: its size and line.
    [[nodiscard]] std::string block(std::uint64_t id) const
    {
        const Born &born = sizes_.at(id);
        return "block " + std::to_string(id) + ", of " + std::to_string(born.bytes) +
               " bytes allocated under line " + std::to_string(born.line);
    }

private:
    struct Born {
        std::uint64_t bytes;
        std::uint64_t line;
    };
    heap::record::Reader reader_;
    std::uint64_t line_ = 0;
    std::unordered_map<std::uint64_t, Born> sizes_;
};

// valgrind's calls, one by one against the record's next block.
class Calls {
public:
    explicit Calls(std::istream &record) : blocks_(record) {}

    // Compares the call valgrind logged on LINE, if it is one: false once
    // they differ.
    bool take(const std::string &line, Failures &failures);
    // The record holds no further block.
    void end(Failures &failures);
    [[nodiscard]] std::uint64_t count() const { return count_; }

private:
    Blocks blocks_;
    heap::record::Event event_;
    // The record's ID of each block allocated, by valgrind's address.
    std::map<std::string, std::uint64_t> at_;
    std::uint64_t count_ = 0;
};

bool Calls::take(const std::string &line, Failures &failures)
{
    // valgrind's lines of operator new, "--PID-- _Znwm(24) = 0x4D70C80", and
    // of operator delete, "--PID-- _ZdlPvm(0x4D70C80)", in every form.
    static const std::regex allocation(
        R"(^--[0-9]+-- _Zn[wa][A-Za-z0-9_]*\(([0-9]+)[^)]*\) = (0x[0-9A-Fa-f]+)\r?$)");
    static const std::regex release(R"(^--[0-9]+-- _Zd[la][A-Za-z0-9_]*\((0x[0-9A-Fa-f]+))");
    static const std::regex null("^0x0+$");
    std::smatch match;
    const bool allocated = std::regex_search(line, match, allocation);
    if (!allocated && !std::regex_search(line, match, release)) {
        return true;
    }
    const std::string address = match[allocated ? 2 : 1];
    if (!allocated && std::regex_match(address, null)) {
        return true;
    }
    const auto block = at_.find(address);
    if (!allocated && block == at_.end()) {
        failures.add("valgrind: '", line, "' frees a block that no operator new gave");
        return false;
    }
    ++count_;
    const std::string size = match[1];
    const std::string seen = allocated ? "+" + size : "a free";
    if (!blocks_.next(event_)) {
        failures.add("valgrind saw ", seen, " as call ", std::to_string(count_), ", after the ",
                     std::to_string(count_ - 1), " the record holds");
        return false;
    }
    const std::string place =
        "call " + std::to_string(count_) + ", under line " + std::to_string(blocks_.line());
    if (allocated) {
        at_[address] = event_.id;
        if (event_.kind == heap::record::Kind::allocated && std::to_string(event_.size) == size) {
            return true;
        }
        failures.add(place, ": ", blocks_.shown(event_), " in the record, ", seen,
                     " by valgrind ('", line, "')");
        return false;
    }
    if (event_.kind != heap::record::Kind::freed || event_.id != block->second) {
        failures.add(place, ": ", blocks_.shown(event_), " in the record, where valgrind frees ",
                     blocks_.block(block->second), " ('", line, "')");
        return false;
    }
    at_.erase(block);
    return true;
}

void Calls::end(Failures &failures)
{
    if (blocks_.next(event_)) {
        failures.add("valgrind saw ", counted(count_, "call"), "; the record holds more, the next ",
                     blocks_.shown(event_), " under line ", std::to_string(blocks_.line()));
    }
}

} // namespace

int checkTraced(const Arguments &arguments)
{
    if (arguments.size() != 4) {
        std::cerr << "usage: heap_check traced NAME TRACE RECORD ERRORS\n";
        return 2;
    }
    const std::string &name = arguments[0];
    std::ifstream trace(arguments[1], std::ios::binary);
    std::ifstream record(arguments[2], std::ios::binary);
    if (!trace || !record) {
        std::cerr << "heap_check traced: " << (trace ? arguments[2] : arguments[1])
                  << ": cannot be read\n";
        return 1;
    }
    Calls calls(record);
    Failures failures;
    bool same = true;
    for (std::string line; same && std::getline(trace, line);) {
        same = calls.take(line, failures);
    }
    if (same) {
        calls.end(failures);
    }
    Rebuilt rebuilt;
    if (failures.empty() && rebuild(arguments[2], rebuilt, failures)) {
        checkAgainst(rebuilt, withOrigins(readLines(arguments[3])), failures);
    }
    if (!failures.empty()) {
        return failures.report(name + ", under valgrind and annotated");
    }
    std::cout << "ok: " << name << ": the " << counted(calls.count(), "call")
              << " of operator new and delete valgrind saw are those of the record, in order, "
                 "each free of the very block it names, and the annotations are the record's\n";
    return 0;
}
