// Reports a growable array's size and capacity before and after three
// appends, then walks a fixed array by pointer and the growable array forward
// by iterator and backward by reverse iterator.
#include <iostream>
#include <vector>

namespace {

// Writes every element followed by one space; nothing at all for an empty
// vector, and never a line end.
void displayVector(const std::vector<int> &vector)
{
    for (std::vector<int>::const_iterator element = vector.begin(); element != vector.end();
         ++element) {
        std::cout << *element << ' ';
    }
}

} // namespace

int main()
{
    const int arrayLength = 6;
    const int a[arrayLength] = {1, 2, 3, 4, 5, 6};
    std::vector<int> v;

    std::cout << "The initial size of v is: " << v.size()
              << "\nThe initial capacity of v is: " << v.capacity();

    // The capacity these appends leave behind is the library's choice.
    v.push_back(2);
    v.push_back(3);
    v.push_back(4);
    std::cout << "\nThe size of v is: " << v.size() << "\nThe capacity of v is: " << v.capacity();

    std::cout << "\n\nContents of array a using pointer notation: ";
    for (const int *aPtr = a; aPtr != a + arrayLength; ++aPtr) {
        std::cout << *aPtr << ' ';
    }

    std::cout << "\nContents of vector v using iterator notation: ";
    displayVector(v);

    std::cout << "\nReversed contents of vector v: ";
    std::vector<int>::reverse_iterator reverseIterator = v.rbegin();
    while (reverseIterator != v.rend()) {
        std::cout << *reverseIterator << ' ';
        ++reverseIterator;
    }

    std::cout << std::endl;
    return 0;
}
