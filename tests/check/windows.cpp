#include "windows.h"

#include <cstdint>
#include <fstream>
#include <unordered_map>

std::string formatted(bool atExit, const heap::Window &window)
{
    char text[heap::annotationRoom];
    const std::size_t length = heap::format(text, atExit, window);
    std::string line(text, length);
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    return line;
}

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
        windows.push_back(window);
        window = heap::Window{};
        window.number = windows.size() + 1;
    };
    while (reader.next(event)) {
        switch (event.kind) {
        case heap::record::Kind::allocated:
            live[event.id] = Block{event.size, window.number};
            heap::add(window, event.size, false, window.number);
            break;
        case heap::record::Kind::freed: {
            const auto block = live.find(event.id);
            if (block == live.end()) {
                failures.add(where() + "block " + std::to_string(event.id) +
                             " freed, which is not allocated");
                return false;
            }
            heap::add(window, block->second.bytes, true, block->second.from);
            live.erase(block);
            break;
        }
        case heap::record::Kind::line:
            end();
            break;
        case heap::record::Kind::text:
            rebuilt.texts.resize(windows.size());
            rebuilt.texts.back() = event.text;
            break;
        case heap::record::Kind::exit:
            end();
            exited = true;
            break;
        }
    }
    rebuilt.texts.resize(windows.size() - (exited ? 1 : 0));
    if (!exited) {
        failures.add(path + ": the record ends before the exit step");
        return false;
    }
    for (const auto &block : live) {
        failures.add(path + ": block " + std::to_string(block.first) + ", " +
                     std::to_string(block.second.bytes) + " bytes allocated under line " +
                     std::to_string(block.second.from) + ", is never freed");
    }
    return true;
}

void checkAgainst(const Rebuilt &rebuilt, const std::vector<std::string> &notes, Failures &failures)
{
    if (rebuilt.windows.size() != notes.size()) {
        failures.add("the record gives " + counted(rebuilt.windows.size(), "window") +
                     ", the text " + counted(notes.size(), "annotation"));
        return;
    }
    for (std::size_t n = 0; n < notes.size(); ++n) {
        const std::string want = formatted(n + 1 == notes.size(), rebuilt.windows[n]);
        if (notes[n] != want) {
            failures.add("annotation " + std::to_string(n + 1) + " is '" + notes[n] +
                         "', where the record gives '" + want + "'");
        }
    }
}
