/*
 * Reads files as bytes, whole or split into lines, and words the messages of the checks.
 * readLines() works on what readFile() returns, so both fail alike on a file that cannot be
 * opened.
 */
#include "text.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <utility>

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error(path + ": cannot be read");
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> readLines(const std::string &path)
{
    const std::string text = readFile(path);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
        // Where no newline was found, this steps past the size and ends the loop. A final newline
        // adds no empty line: "a\n\nb\n" gives "a", "" and "b".
        start = end + 1;
    }
    return lines;
}

std::string trimmed(const std::string &text)
{
    const char *space = " \t\r\n";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) {
        return "";
    }
    // A first character was found, so a last one exists: " ab " gives 2 - 1 + 1 = 2 characters.
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::string counted(std::uint64_t n, const std::string &thing)
{
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// The result serves as the check's own return value, as in checkTraced().
int Failures::report(const std::string &heading) const
{
    if (list_.empty()) {
        return 0;
    }
    std::cerr << heading << ':';
    for (const std::string &failure : list_) {
        std::cerr << "\n  " << failure;
    }
    std::cerr << '\n';
    return 1;
}
