// heap_check names CASES
//
// Each line of CASES but comments (#) and empty ones is a case, a demangled
// name, a tab, and the short form heap::shortName must give of it; "\xHH"
// in either stands for the byte HH. Each case runs with room for the whole
// form and with every smaller room down to none, from a copy of the name
// just as long as it is: each must give the form, or as much of it as fits
// ending in "...", and write nothing past its room.
#include "names.h"
#include "check.h"
#include "text.h"

#include <cstddef>
#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

std::string unescaped(const std::string &text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\\x") == 0 && i + 4 <= text.size()) {
            bytes += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

// What shortName gives of NAME with ROOM bytes, or why it is at fault.
std::string shortOf(const char *name, std::size_t room, std::string *fault)
{
    constexpr std::size_t guard = 8;
    constexpr char untouched = '\x01';
    const auto out = std::make_unique<char[]>(room + guard);
    std::memset(out.get(), untouched, room + guard);
    const std::size_t length = heap::shortName(name, out.get(), room);
    if (room > 0 && (length >= room || out[length] != '\0' || std::strlen(out.get()) != length)) {
        *fault = "gives length " + std::to_string(length) + " for what it wrote";
    }
    for (std::size_t i = room; i < room + guard; ++i) {
        if (out[i] != untouched) {
            *fault = "writes past its room";
        }
    }
    return room > 0 && fault->empty() ? std::string(out.get(), length) : std::string();
}

// What is at fault in shortName's form of NAME, with every room from enough
// down to none, or nothing.
std::string faultOf(const std::string &name, const std::string &expected)
{
    // A copy of just the name's length, past which a sanitizer sees a read.
    const auto copy = std::make_unique<char[]>(name.size() + 1);
    std::memcpy(copy.get(), name.c_str(), name.size() + 1);
    for (std::size_t room = expected.size() + 1 + name.size(); room-- > 0;) {
        std::string fault;
        const std::string got = shortOf(copy.get(), room, &fault);
        std::string want = expected;
        if (room <= expected.size()) {
            want = room >= 4 ? expected.substr(0, room - 4).append("...")
                             : expected.substr(0, room == 0 ? 0 : room - 1);
        }
        // cppcheck-suppress knownConditionTrueFalse ; shortOf may have set it
        if (fault.empty() && got != want) {
            fault.append("gives '").append(got).append("', expected '").append(want) += '\'';
        }
        if (!fault.empty()) {
            return room > expected.size()
                       ? fault
                       : "with room for " + std::to_string(room) + " bytes " + fault;
        }
    }
    return {};
}

} // namespace

int checkNames(const Arguments &arguments)
{
    if (arguments.size() != 1) {
        std::cerr << "usage: heap_check names CASES\n";
        return 2;
    }
    const std::vector<std::string> lines = readLines(arguments[0]);
    Failures failures;
    std::size_t cases = 0;
    for (std::size_t number = 1; number <= lines.size(); ++number) {
        const std::string &line = lines[number - 1];
        const std::size_t tab = line.find('\t');
        const std::string where = "line " + std::to_string(number) + ": ";
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (tab == std::string::npos) {
            failures.add(where, "no tab between the name and its short form");
            continue;
        }
        ++cases;
        const std::string fault =
            faultOf(unescaped(line.substr(0, tab)), unescaped(line.substr(tab + 1)));
        if (!fault.empty()) {
            failures.add(where, "'", line.substr(0, tab), "' ", fault);
        }
    }
    if (!failures.empty()) {
        return failures.report(arguments[0]);
    }
    std::cout << "ok: " << counted(cases, "name") << ", each in its short form at every room\n";
    return 0;
}
