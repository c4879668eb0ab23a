// Exercise: what clear and shrink_to_fit give back.
//
// Each line whose comment is "heap: ?" asks what its statement does to the
// heap. In place of the "?", write the blocks it allocates (+N, a block of N
// bytes) and frees (-N, the size of the block freed), in order, such as
// "+8 -4", or "untouched". Then run, from the project's folder,
//     cmake --build build/default --target exercise-shrink
// (build/libcxx, configured with `cmake --preset libcxx`, for LLVM's
// libc++) to see what the program prints, what the heap saw, and each
// prediction checked; and, when you want them, the answers:
//     cmake --build build/default --target exercise-shrink-answers
#include <iostream>
#include <vector>

int main()
{
    std::vector<int> numbers(100); // heap: ?
    numbers.clear();               // heap: ?
    std::cout << "after clear: size " << numbers.size() << ", capacity " << numbers.capacity()
              << '\n';
    numbers.shrink_to_fit(); // heap: ?
    std::cout << "after shrink_to_fit: capacity " << numbers.capacity() << '\n';
    numbers.push_back(7);  // heap: ?
    numbers.assign(10, 7); // heap: ?
    std::cout << "after assign: size " << numbers.size() << '\n';
} // heap: ?
