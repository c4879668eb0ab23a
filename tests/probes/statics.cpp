// Linked with the annotator: a static object that takes a block before
// main, and gives it back and writes a line after main; a function-local
// static that takes one in main, after the first output, and gives it back
// at exit; and one made before the first output, which gives std::cout back
// the buffer it found, the annotator's, and writes a line. Each line after
// main is annotated, and the exit step comes after them all.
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
    Local() = default;
    Local(const Local &) = delete;
    Local &operator=(const Local &) = delete;
    ~Local() { ::operator delete(block); }

    void *block = ::operator new(48);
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
    std::cout << "40 bytes taken before main\n";
    static const Local local;
    std::cout << "48 bytes taken by a function-local static\n";
    return 0;
}
