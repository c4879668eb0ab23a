// Exercise: how a vector grows, and what reserve changes.
//
// Each line whose comment is "heap: ?" asks what its statement does to the
// heap. In place of the "?", write the blocks it allocates (+N, a block of N
// bytes) and frees (-N, the size of the block freed), in order, such as
// "+8 -4", or "untouched". Then run, from the project's folder,
//     cmake --build build/default --target exercise-growth
// (build/libcxx, configured with `cmake --preset libcxx`, for LLVM's
// libc++) to see what the program prints, what the heap saw, and each
// prediction checked; and, when you want them, the answers:
//     cmake --build build/default --target exercise-growth-answers
#include <iostream>
#include <vector>

int main()
{
    std::vector<int> numbers; // heap: ?
    numbers.push_back(1);     // heap: ?
    numbers.push_back(2);     // heap: ?
    numbers.push_back(3);     // heap: ?
    numbers.push_back(4);     // heap: ?
    std::cout << "4 appends: capacity " << numbers.capacity() << '\n';

    std::vector<int> reserved; // heap: ?
    reserved.reserve(4);       // heap: ?
    reserved.push_back(1);     // heap: ?
    reserved.push_back(2);     // heap: ?
    reserved.push_back(3);     // heap: ?
    reserved.push_back(4);     // heap: ?
    std::cout << "reserve(4), then 4 appends: capacity " << reserved.capacity() << '\n';
} // heap: ?
