/*
 * Fills a vector with twenty owned heap integers, then erases one.
 */
#include <iostream>
#include <memory>
#include <vector>
int main()
{
    std::vector<std::unique_ptr<int>> kept;
    kept.reserve(20);
    for (int i = 0; i < 20; ++i) {
        kept.push_back(std::make_unique<int>(i));
    }
    std::cout << "twenty blocks\n";
    // Frees the integer 5; the fourteen pointers after it move down one.
    kept.erase(kept.begin() + 5);
    std::cout << "one erased\n";
}
