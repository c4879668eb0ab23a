// Exercise: a deque's chunks, at its back and at its front.
//
// Each line whose comment is "heap: ?" asks what its statement does to the
// heap. In place of the "?", write the blocks it allocates (+N, a block of N
// bytes) and frees (-N, the size of the block freed), in order, such as
// "+8 -4", or "untouched". Then run, from the project's folder,
//     cmake --build build/default --target exercise-deque
// (build/libcxx, configured with `cmake --preset libcxx`, for LLVM's
// libc++) to see what the program prints, what the heap saw, and each
// prediction checked; and, when you want them, the answers:
//     cmake --build build/default --target exercise-deque-answers
#include <deque>
#include <iostream>

int main()
{
    std::deque<int> queue; // heap: ?
    queue.push_back(1);    // heap: ?
    queue.push_front(0);   // heap: ?
    queue.push_front(-1);  // heap: ?
    std::cout << "queue holds " << queue.size() << '\n';
    for (int i = 0; i < 200; ++i) {
        queue.push_back(i); // heap: ?
    }
    std::cout << "queue holds " << queue.size() << '\n';
    queue.pop_front(); // heap: ?
    queue.pop_front(); // heap: ?
    std::cout << "queue holds " << queue.size() << '\n';
} // heap: ?
