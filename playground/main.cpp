// Yours to change: ask the heap a question of your own and run
//     cmake --workflow --preset playground
// to see, under each line this prints, what the steps before it took from
// the heap and gave back. This one asks what reserve does to a growing
// vector, and whether a string of 20 characters needs the heap; try
// shrink_to_fit, emplace_back, a shorter string or a longer one.
#include <iostream>
#include <string>
#include <vector>

int main()
{
    std::vector<int> grown;
    for (int i = 0; i < 5; ++i) {
        grown.push_back(i);
    }
    std::cout << "5 appends: capacity " << grown.capacity() << '\n';

    std::vector<int> reserved;
    reserved.reserve(5);
    for (int i = 0; i < 5; ++i) {
        reserved.push_back(i);
    }
    std::cout << "reserve(5), then 5 appends: capacity " << reserved.capacity() << '\n';

    const std::string text = "twenty characters...";
    std::cout << "a string of " << text.size() << " characters\n";
}
