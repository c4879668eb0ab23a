// Linked with the annotator: a static object that takes a block before
// main, and gives it back and writes a line after main; function-local
// statics that take one in main, before the first output and after it, and
// give them back at exit; and one made before the first output, which gives
// std::cout back the buffer it found, the annotator's, and writes a line. Each line after
// main is annotated, and the exit step comes after them all.
#include <cstddef>
#include <iostream>
#include <new>

namespace {

struct Global {
    Global() = default;
    Global(const Global &) = delete;
    Global &operator=(const Global &) = delete;
    ~Global()
    {
        ::operator delete(block);
        std::cout << "written after main\n";
    }

    void *block = ::operator new(40);
};
const Global global;

struct Local {
    explicit Local(std::size_t size) : block(::operator new(size)) {}
    Local(const Local &) = delete;
    Local &operator=(const Local &) = delete;
    ~Local() { ::operator delete(block); }

    void *block;
};

struct Restorer {
    Restorer() = default;
    Restorer(const Restorer &) = delete;
    Restorer &operator=(const Restorer &) = delete;
    ~Restorer()
    {
        std::cout.rdbuf(found);
        std::cout << "written through the buffer std::cout had in main\n";
    }

    std::streambuf *found = std::cout.rdbuf();
};

} // namespace

int main()
{
    static const Restorer restorer;
    static const Local early(16);
    std::cout << "40 and 16 bytes taken before the first line\n";
    static const Local local(48);
    std::cout << "48 bytes taken by a function-local static\n";
    return 0;
}
