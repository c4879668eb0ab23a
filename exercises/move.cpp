// Exercise: a copy against a move.
//
// Each line whose comment is "heap: ?" asks what its statement does to the
// heap. In place of the "?", write the blocks it allocates (+N, a block of N
// bytes) and frees (-N, the size of the block freed), in order, such as
// "+8 -4", or "untouched". Then run, from the project's folder,
//     cmake --build build/default --target exercise-move
// (build/libcxx, configured with `cmake --preset libcxx`, for LLVM's
// libc++) to see what the program prints, what the heap saw, and each
// prediction checked; and, when you want them, the answers:
//     cmake --build build/default --target exercise-move-answers
#include <iostream>
#include <utility>
#include <vector>

int main()
{
    std::vector<int> original(10, 1);             // heap: ?
    std::vector<int> copied = original;           // heap: ?
    std::vector<int> moved = std::move(original); // heap: ?
    std::cout << "copied holds " << copied.size() << ", moved " << moved.size() << '\n';
    copied = moved;                             // heap: ?
    copied.push_back(2);                        // heap: ?
    std::vector<int> taken = std::move(copied); // heap: ?
    std::cout << "taken holds " << taken.size() << '\n';
} // heap: ?
