// A program whose lines predict what their statements do to the heap,
// as a learner writes it: right, wrong, left open and not to be read. Its
// blocks are the same with either library and on any CPU: ints, each of
// 4 bytes, and vectors of them.
#include <array>
#include <iostream>
#include <vector>

int main() // NOLINT(bugprone-exception-escape)
{
    std::vector<int> numbers; // heap: untouched
    numbers.push_back(1);     // heap: +4
    numbers.push_back(2);     // heap: +8
    numbers.push_back(3);     // heap: +16 -8
    numbers.push_back(4);     // heap: untouched
    numbers.push_back(5);     // heap: ?
    numbers.reserve(100);     // heap: +8 -
    numbers.clear();          // heap:
    numbers.shrink_to_fit();  // heap: +400
    std::cout << "numbers holds " << numbers.size() << '\n';
    const int quiet = 1;      // heap: +4
    std::vector<int> more(2); // heap: untouched
    // clang-format off
    std::vector<int> tabbed(3); // heap:	+12
    // clang-format on
    // heap: +4
    std::vector<int> freed(1); // heap: +4 -4@1
    std::vector<int> close(1); // heap: +4
    // The last mark is the prediction; one in a string before it is text.
    std::cout << "// heap: +1 " << quiet << '\n'; // heap: untouched
    std::cout << more.size() + tabbed.size() + freed.size() + close.size() << '\n';
    // Each of 200 blocks of one statement, checked: all of them right,
    // and one missing.
    std::array<int *, 200> kept{};
    // clang-format off
    // cppcheck-suppress useStlAlgorithm ; a statement of 200 blocks
    for (int *&each : kept) { each = new int(1); } // heap: +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4 +4
    for (int *each : kept) { delete each; } // heap: -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4
    // clang-format on
    std::cout << "kept " << kept.size() << '\n';
}
