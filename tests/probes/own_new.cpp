// A program with an operator new and delete of its own, as a learner may
// write one to count allocations: it cannot be linked with the annotator,
// and the link says why.
#include <cstdlib>
#include <iostream>
#include <new>

void *operator new(std::size_t size)
{
    if (void *block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

void operator delete(void *block) noexcept
{
    std::free(block);
}

void operator delete(void *block, std::size_t /*size*/) noexcept
{
    std::free(block);
}

int main()
{
    std::cout << "an operator new of its own\n";
    return 0;
}
