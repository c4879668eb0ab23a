// Linked with the annotator: each replaceable form of operator new, with a
// form of operator delete that may free what it gives, one row of the table
// a pair, so that all twenty are called. Each row allocates a block, checks
// that it is aligned as asked and can be written to its end, and frees it,
// so that the annotation under its line counts the one block both ways; it
// asks for storage near SIZE_MAX, which there is none of, without a new
// handler and with one that returns, and must then be called again, until
// it removes itself on its third call; and it deletes null, which must do
// nothing. Last, an alignment of half the address space, which no heap
// can give, with a throwing and a nothrow form.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <new>

// Clang before 19 has sized deallocation off by default, and <new> then
// declares none of the sized forms; where it does, these say it again.
// NOLINTBEGIN(readability-redundant-declaration)
void operator delete(void *block, std::size_t size) noexcept;
void operator delete[](void *block, std::size_t size) noexcept;
void operator delete(void *block, std::size_t size, std::align_val_t alignment) noexcept;
void operator delete[](void *block, std::size_t size, std::align_val_t alignment) noexcept;
// NOLINTEND(readability-redundant-declaration)

namespace {

using Size = std::size_t;
const std::align_val_t wide{4096};
const Size blockSize = 40;
const Size tooMuch = SIZE_MAX - 20;

struct Row {
    const char *forms;
    Size alignment;
    void *(*allocate)(Size size);
    void (*free)(void *block, Size size);
};

// clang-format off
const Row rows[] = {
    {"new(n), delete(p)", __STDCPP_DEFAULT_NEW_ALIGNMENT__,
     [](Size n) { return ::operator new(n); }, [](void *p, Size /*n*/) { ::operator delete(p); }},
    {"new(n), delete(p, n)", __STDCPP_DEFAULT_NEW_ALIGNMENT__,
     [](Size n) { return ::operator new(n); }, [](void *p, Size n) { ::operator delete(p, n); }},
    {"new[](n), delete[](p)", __STDCPP_DEFAULT_NEW_ALIGNMENT__,
     [](Size n) { return ::operator new[](n); }, [](void *p, Size /*n*/) { ::operator delete[](p); }},
    {"new[](n), delete[](p, n)", __STDCPP_DEFAULT_NEW_ALIGNMENT__,
     [](Size n) { return ::operator new[](n); }, [](void *p, Size n) { ::operator delete[](p, n); }},
    {"new(n, a), delete(p, a)", 4096,
     [](Size n) { return ::operator new(n, wide); }, [](void *p, Size /*n*/) { ::operator delete(p, wide); }},
    {"new(n, a), delete(p, n, a)", 4096,
     [](Size n) { return ::operator new(n, wide); }, [](void *p, Size n) { ::operator delete(p, n, wide); }},
    {"new[](n, a), delete[](p, a)", 4096,
     [](Size n) { return ::operator new[](n, wide); }, [](void *p, Size /*n*/) { ::operator delete[](p, wide); }},
    {"new[](n, a), delete[](p, n, a)", 4096,
     [](Size n) { return ::operator new[](n, wide); }, [](void *p, Size n) { ::operator delete[](p, n, wide); }},
    {"new(n, nothrow), delete(p, nothrow)", __STDCPP_DEFAULT_NEW_ALIGNMENT__,
     [](Size n) { return ::operator new(n, std::nothrow); },
     [](void *p, Size /*n*/) { ::operator delete(p, std::nothrow); }},
    {"new[](n, nothrow), delete[](p, nothrow)", __STDCPP_DEFAULT_NEW_ALIGNMENT__,
     [](Size n) { return ::operator new[](n, std::nothrow); },
     [](void *p, Size /*n*/) { ::operator delete[](p, std::nothrow); }},
    {"new(n, a, nothrow), delete(p, a, nothrow)", 4096,
     [](Size n) { return ::operator new(n, wide, std::nothrow); },
     [](void *p, Size /*n*/) { ::operator delete(p, wide, std::nothrow); }},
    {"new[](n, a, nothrow), delete[](p, a, nothrow)", 4096,
     [](Size n) { return ::operator new[](n, wide, std::nothrow); },
     [](void *p, Size /*n*/) { ::operator delete[](p, wide, std::nothrow); }},
};
// clang-format on

int handlerCalls = 0;

void returningHandler()
{
    if (++handlerCalls == 3) {
        std::set_new_handler(nullptr);
    }
}

// What a form gives for storage there is none of.
const char *askTooMuch(const Row &row)
{
    try {
        return row.allocate(tooMuch) == nullptr ? "null" : "storage";
    } catch (const std::bad_alloc &) {
        return "std::bad_alloc";
    }
}

// Read through a volatile, so that the compiler sees neither the size nor
// the alignment.
void askHalfTheAddressSpace()
{
    volatile Size half = Size{1} << ((sizeof(Size) * 8) - 1);
    const std::align_val_t alignment{half};
    const char *thrown = "storage";
    try {
        static_cast<void>(::operator new(half + 16, alignment));
    } catch (const std::bad_alloc &) {
        thrown = "std::bad_alloc";
    }
    const bool null = ::operator new(half + 16, alignment, std::nothrow) == nullptr;
    std::cout << "half the address space, so aligned: " << thrown << ", nothrow "
              << (null ? "null" : "storage") << '\n';
}

} // namespace

int main()
{
    for (const Row &row : rows) {
        void *block = row.allocate(blockSize);
        const bool aligned = reinterpret_cast<std::uintptr_t>(block) % row.alignment == 0;
        std::memset(block, 0xA5, blockSize);
        row.free(block, blockSize);
        const char *withoutHandler = askTooMuch(row);
        handlerCalls = 0;
        std::set_new_handler(returningHandler);
        const char *withHandler = askTooMuch(row);
        row.free(nullptr, 0);
        std::cout << row.forms << ": " << blockSize << " bytes "
                  << (aligned ? "aligned" : "misaligned") << "; too much: " << withoutHandler
                  << ", with a handler called " << handlerCalls << " times " << withHandler
                  << "; null deleted\n";
    }
    askHalfTheAddressSpace();
    return 0;
}
