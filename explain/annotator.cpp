// Counts what operator new hands out and operator delete takes back, and
// writes on standard error, under every line of standard output, what the
// heap saw between the first character of the line before (or the start)
// and the line's own first one: the programs write each step's heading after
// the step. What main's end frees follows the last line. Nothing here
// allocates. Counting starts with the annotator's construction: the programs
// have no static objects of their own, and the platform layer's allocate
// nothing, so all that is counted is main's.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <locale>
#include <memory>
#include <new>
#include <ostream>
#include <streambuf>

namespace {

// Blocks allocated, bytes allocated, blocks freed, bytes freed: the order
// the annotations give them in.
using Counts = std::array<std::size_t, 4>;
Counts heap{};

// In front of each block: its size, since a delete need not be told it,
// and where malloc's block starts, which aligning may have moved.
struct Header {
    std::size_t size;
    void *start;
};

// As the library's operator new: storage, or else the new handler's turn,
// or std::bad_alloc when there is no handler. A size that the header and
// the room to align would wrap around is storage there is none of.
void *obtain(std::size_t size, std::align_val_t alignment)
{
    const auto align = static_cast<std::size_t>(alignment);
    std::size_t space = size + align;
    void *start = nullptr;
    while (size > SIZE_MAX - sizeof(Header) - align ||
           (start = std::malloc(sizeof(Header) + space)) == nullptr) {
        if (std::get_new_handler() == nullptr) {
            throw std::bad_alloc();
        }
        std::get_new_handler()();
    }
    void *block = static_cast<char *>(start) + sizeof(Header);
    block = std::align(align, size, block, space);
    const Header header{size, start};
    std::memcpy(static_cast<char *>(block) - sizeof header, &header, sizeof header);
    ++heap[0];
    heap[1] += size;
    return block;
}

void release(void *block) noexcept
{
    if (block != nullptr) {
        Header header{};
        std::memcpy(&header, static_cast<char *>(block) - sizeof header, sizeof header);
        ++heap[2];
        heap[3] += header.size;
        std::free(header.start);
    }
}

void *obtainOrNull(std::size_t size, std::align_val_t alignment) noexcept
{
    try {
        return obtain(size, alignment);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

const std::align_val_t plain{__STDCPP_DEFAULT_NEW_ALIGNMENT__};
using Size = std::size_t;
using Align = std::align_val_t;
using NoThrow = const std::nothrow_t &;

} // namespace

// Every replaceable form, one a line: the language has the others call
// the plain and the aligned forms, but a tool that stands in for the
// library's (a sanitizer, valgrind) does not. The header keeps each
// block's size, so a delete told the size and alignment needs neither.
// clang-format off
void *operator new(Size n) { return obtain(n, plain); }
void *operator new[](Size n) { return obtain(n, plain); }
void *operator new(Size n, Align a) { return obtain(n, a); }
void *operator new[](Size n, Align a) { return obtain(n, a); }
void *operator new(Size n, NoThrow /*tag*/) noexcept { return obtainOrNull(n, plain); }
void *operator new[](Size n, NoThrow /*tag*/) noexcept { return obtainOrNull(n, plain); }
void *operator new(Size n, Align a, NoThrow /*tag*/) noexcept { return obtainOrNull(n, a); }
void *operator new[](Size n, Align a, NoThrow /*tag*/) noexcept { return obtainOrNull(n, a); }
void operator delete(void *p) noexcept { release(p); }
void operator delete[](void *p) noexcept { release(p); }
void operator delete(void *p, Size /*n*/) noexcept { release(p); }
void operator delete[](void *p, Size /*n*/) noexcept { release(p); }
void operator delete(void *p, Align /*a*/) noexcept { release(p); }
void operator delete[](void *p, Align /*a*/) noexcept { release(p); }
void operator delete(void *p, Size /*n*/, Align /*a*/) noexcept { release(p); }
void operator delete[](void *p, Size /*n*/, Align /*a*/) noexcept { release(p); }
void operator delete(void *p, NoThrow /*tag*/) noexcept { release(p); }
void operator delete[](void *p, NoThrow /*tag*/) noexcept { release(p); }
void operator delete(void *p, Align /*a*/, NoThrow /*tag*/) noexcept { release(p); }
void operator delete[](void *p, Align /*a*/, NoThrow /*tag*/) noexcept { release(p); }
// clang-format on

namespace {

void finish();

// Straight into std::cerr's buffer: its operator<< would flush std::cout.
// Three columns for blocks and five for bytes; "1 block " keeps them.
void annotate(const char *label, const Counts &from, const Counts &to)
{
    std::array<unsigned long long, 4> change{};
    std::array<const char *, 4> plural{};
    for (std::size_t i = 0; i < change.size(); ++i) {
        change[i] = to[i] - from[i];
        plural[i] = change[i] == 1 ? " " : "s";
    }
    char text[160];
    const int length =
        from == to ? std::snprintf(text, sizeof text, "%suntouched\n", label)
                   : std::snprintf(text, sizeof text,
                                   "%sallocated %3llu block%s %5llu byte%s   freed %3llu block%s "
                                   "%5llu byte%s\n",
                                   label, change[0], plural[0], change[1], plural[1], change[2],
                                   plural[2], change[3], plural[3]);
    std::cerr.rdbuf()->sputn(text, length);
    std::cerr.rdbuf()->pubsync();
}

// Stands between std::cout and the buffer it had, which gets every
// character at once and each line as it ends, before its annotation. Until
// then it only has std::cout tied to a stream of its own: every output on
// std::cout flushes the tie first, so the first one, in main, finds every
// static object in place, the platform layer's buffer too, whatever order
// the system constructed them in.
class Annotator final : public std::streambuf {
public:
    Annotator() : previousTie_(std::cout.tie(&tie_))
    {
        // A library may make the facets that format numbers on first use,
        // from the heap, and free them after exit (Microsoft's does, where
        // it is linked in, and so reaches this operator new): made now,
        // they are no step's traffic.
        const std::locale locale = std::cout.getloc();
        static_cast<void>(std::use_facet<std::ctype<char>>(locale));
        static_cast<void>(std::use_facet<std::numpunct<char>>(locale));
        static_cast<void>(std::use_facet<std::num_put<char>>(locale));
        previous_ = heap;
        lineStart_ = heap;
    }
    ~Annotator() override { std::cout.tie(previousTie_); }

    // At exit, after the containers' destructors, before any static object's:
    // std::cout gets back the buffer it had. A text cut short mid-line gets
    // no closing annotation.
    void close()
    {
        if (last_ == '\n') {
            annotate("[at exit] ", lineStart_, heap);
        }
        std::cout.rdbuf(below_);
    }

protected:
    int_type overflow(int_type ch) override
    {
        if (traits_type::eq_int_type(ch, traits_type::eof())) {
            return traits_type::not_eof(ch);
        }
        // After a newline, or before the first character: a line starts.
        if (last_ == '\n' || last_ == traits_type::eof()) {
            previous_ = lineStart_;
            lineStart_ = heap;
        }
        last_ = below_->sputc(traits_type::to_char_type(ch));
        if (last_ == '\n') {
            below_->pubsync();
            annotate("[heap]    ", previous_, lineStart_);
        }
        return last_;
    }

    // First as the tie's buffer, at std::cout's first output, in main: every
    // static object is constructed by then, so the exit step registered now
    // runs before any of them is destroyed.
    int sync() override
    {
        if (below_ != nullptr) {
            return below_->pubsync();
        }
        if (std::atexit(finish) == 0) {
            std::cout.tie(previousTie_);
            below_ = std::cout.rdbuf(this);
        }
        return 0;
    }

private:
    std::ostream tie_{this};
    std::ostream *previousTie_;
    std::streambuf *below_ = nullptr;
    // The heap's counts when the line before started and when this one did;
    // at first, both when the annotator was constructed.
    Counts previous_{};
    Counts lineStart_{};
    int_type last_ = traits_type::eof();
};

Annotator annotator;

void finish()
{
    annotator.close();
}

} // namespace
