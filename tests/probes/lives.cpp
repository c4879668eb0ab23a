// Lives of blocks that a picture of the heap must draw each where it
// begins and ends, one case a run, named by the argument, built with the
// annotator: nodes of one line freed out of order, many blocks under one
// line, more than have room one by one, two containers' blocks in turn,
// more lines than are drawn one by one, a program that holds nothing, one
// that ends before its exit step, and one whose last word is on standard
// error.
#include <iostream>
#include <iterator>
#include <list>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// Three nodes made under one line; the middle freed under the next, then
// the first, each under its own line.
void listErase()
{
    std::list<int> nodes{1, 2, 3};
    std::cout << "three nodes\n";
    nodes.erase(std::next(nodes.begin()));
    std::cout << "the middle one erased\n";
    nodes.erase(nodes.begin());
    std::cout << "the first one erased\n";
}

// Twenty blocks under one line, nineteen of them freed under the next.
void twenty()
{
    std::vector<std::unique_ptr<int>> blocks;
    blocks.reserve(20);
    std::cout << "room for twenty\n";
    for (int i = 0; i < 20; ++i) {
        blocks.push_back(std::make_unique<int>(i));
    }
    std::cout << "twenty blocks\n";
    for (int i = 1; i < 20; ++i) {
        blocks[static_cast<std::size_t>(i)].reset();
    }
    std::cout << "nineteen freed\n";
}

// Three hundred nodes, all but one freed.
void threeHundred()
{
    std::list<int> nodes;
    for (int i = 0; i < 300; ++i) {
        nodes.push_back(i);
    }
    std::cout << "three hundred nodes\n";
    nodes.erase(std::next(nodes.begin()), nodes.end());
    std::cout << "all but one erased\n";
}

// Two vectors grown in turn: their blocks interleave under one line, and
// the later of two blocks of one size is freed first.
void interleave()
{
    std::vector<int> odd;
    std::vector<int> even;
    for (int i = 0; i < 4; ++i) {
        odd.push_back((2 * i) + 1);
        even.push_back(2 * i);
    }
    std::cout << "two vectors grown in turn\n";
    std::vector<int>().swap(even);
    std::cout << "the even one emptied\n";
}

// Sixty lines, a node each, the oldest freed from the thirtieth on: more
// lines than are drawn one by one.
void sixtyLines()
{
    std::list<int> nodes;
    for (int line = 1; line <= 60; ++line) {
        nodes.push_back(line);
        if (line >= 30) {
            nodes.pop_front();
        }
        std::cout << "line " << line << ", " << nodes.size() << " nodes\n";
    }
}

} // namespace

// A failure to allocate ends the probe as any program's.
int main(int argc, char **argv) // NOLINT(bugprone-exception-escape)
{
    const std::string_view name = argc > 1 ? argv[1] : "";
    if (name == "list-erase") {
        listErase();
    } else if (name == "twenty") {
        twenty();
    } else if (name == "three-hundred") {
        threeHundred();
    } else if (name == "interleave") {
        interleave();
    } else if (name == "sixty-lines") {
        sixtyLines();
    } else if (name == "nothing") {
        std::cout << "nothing held\n";
    } else if (name == "no-exit-step") {
        const auto held = std::make_unique<int>(1);
        std::cout << "a block held, then _Exit" << std::endl;
        std::_Exit(*held - 1);
    } else if (name == "long-line") {
        // Longer than the record keeps of a line, and with no line end.
        const std::vector<int> kept(4);
        std::cout << "a line of " << kept.size() << " and " << std::string(300, '-');
    } else if (name == "done-on-error") {
        const std::vector<int> kept(4);
        std::cout << "a vector of " << kept.size() << " kept to the end\n";
        std::cerr << "done.";
    } else {
        std::cerr << "no case '" << name << "'\n";
        return 2;
    }
    return 0;
}
