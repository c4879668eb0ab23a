// Exercise: a short string against a long one.
//
// Each line whose comment is "heap: ?" asks what its statement does to the
// heap. In place of the "?", write the blocks it allocates (+N, a block of N
// bytes) and frees (-N, the size of the block freed), in order, such as
// "+8 -4", or "untouched". Then run, from the project's folder,
//     cmake --build build/default --target exercise-strings
// (build/libcxx, configured with `cmake --preset libcxx`, for LLVM's
// libc++) to see what the program prints, what the heap saw, and each
// prediction checked; and, when you want them, the answers:
//     cmake --build build/default --target exercise-strings-answers
#include <iostream>
#include <string>

int main()
{
    std::string shortText = "short";                                          // heap: ?
    std::string longText = "a text of forty-seven characters, to be on heap"; // heap: ?
    std::cout << shortText.size() << " and " << longText.size() << " characters\n";
    shortText += ", and now of forty-seven characters in all"; // heap: ?
    std::string copied = longText;                             // heap: ?
    std::cout << shortText.size() << " and " << copied.size() << " characters\n";
    shortText.clear();         // heap: ?
    shortText.shrink_to_fit(); // heap: ?
    std::cout << "cleared: " << shortText.size() << " characters\n";
} // heap: ?
