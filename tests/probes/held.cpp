// Holds 16-byte blocks, each keeping the address of the one before, until
// operator new throws std::bad_alloc; gives back every second one and holds
// more again until it throws; then gives them all back and prints how many
// it held each time. Built with and without the annotator, under a limit of
// the address space, it shows what the annotator's table of blocks costs.
#include <iostream>
#include <new>

namespace {

// Holds blocks in front of `last` until there is no storage for one more.
unsigned long long holdAll(void *&last)
{
    unsigned long long held = 0;
    try {
        for (;;) {
            void *block = ::operator new(16);
            *static_cast<void **>(block) = last;
            last = block;
            ++held;
        }
    } catch (const std::bad_alloc &) {
        // Held as many as there is storage for: the count is the answer.
        return held;
    }
}

void *&next(void *block)
{
    return *static_cast<void **>(block);
}

} // namespace

int main()
{
    void *last = nullptr;
    const unsigned long long first = holdAll(last);
    for (void *kept = last; kept != nullptr && next(kept) != nullptr; kept = next(kept)) {
        void *given = next(kept);
        next(kept) = next(given);
        ::operator delete(given);
    }
    const unsigned long long again = holdAll(last);
    while (last != nullptr) {
        void *before = next(last);
        ::operator delete(last);
        last = before;
    }
    std::cout << first << ' ' << again << '\n';
    return 0;
}
