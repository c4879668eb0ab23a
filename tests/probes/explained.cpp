// Linked with the annotator: takes known amounts from the heap, through the
// forms of operator new and delete, before known lines, so that every
// annotation is known to the byte. A block allocated in the middle of a
// line counts for the next one, an empty line has an annotation of its own,
// and what main's end frees comes last, at exit.
#include <cstdint>
#include <iostream>
#include <new>

namespace {

// Gives its block back when main ends, as a container does.
struct Holder {
    Holder() : block(::operator new(40)) {}
    Holder(const Holder &) = delete;
    Holder &operator=(const Holder &) = delete;
    ~Holder() { ::operator delete(block); }

    void *block;
};

} // namespace

int main()
{
    std::cout << "nothing allocated before this line\n";

    void *plain = ::operator new(100);
    std::cout << "100 bytes allocated before this line, 28 in its middle";
    void *array = ::operator new[](28);
    std::cout << '\n';

    // Deletes told no size: the bytes freed must still be 128.
    ::operator delete(plain);
    ::operator delete[](array);
    std::cout << "those 28 bytes, and both blocks freed\n";

    const std::align_val_t alignment{256};
    void *aligned = ::operator new(64, alignment);
    const bool isAligned = reinterpret_cast<std::uintptr_t>(aligned) % 256 == 0;
    void *small = ::operator new(1, std::nothrow);
    ::operator delete(aligned, alignment);
    ::operator delete(small, std::nothrow);
    std::cout << '\n';

    const Holder holder;
    std::cout << "before the empty line, 64 bytes " << (isAligned ? "aligned" : "misaligned")
              << " to 256 and 1 byte; now 40 bytes kept until main ends\n";
    return 0;
}
