// Exercise: what splice and merge move, and what they copy.
//
// Each line whose comment is "heap: ?" asks what its statement does to the
// heap. In place of the "?", write the blocks it allocates (+N, a block of N
// bytes) and frees (-N, the size of the block freed), in order, such as
// "+8 -4", or "untouched". Then run, from the project's folder,
//     cmake --build build/default --target exercise-splice
// (build/libcxx, configured with `cmake --preset libcxx`, for LLVM's
// libc++) to see what the program prints, what the heap saw, and each
// prediction checked; and, when you want them, the answers:
//     cmake --build build/default --target exercise-splice-answers
#include <iostream>
#include <list>

int main()
{
    std::list<int> first{1, 3};        // heap: ?
    std::list<int> second{2, 4};       // heap: ?
    first.splice(first.end(), second); // heap: ?
    std::cout << "first holds " << first.size() << ", second " << second.size() << '\n';
    std::list<int> third{0, 5}; // heap: ?
    first.sort();               // heap: ?
    first.merge(third);         // heap: ?
    std::cout << "first holds " << first.size() << '\n';
    first.pop_front(); // heap: ?
    first.remove(3);   // heap: ?
    std::cout << "first holds " << first.size() << '\n';
} // heap: ?
