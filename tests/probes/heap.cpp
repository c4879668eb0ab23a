// What a learner's program may do with the heap that the demonstrations
// never do, one case a run, named by the argument, built with and without
// the annotator as streams.cpp is: blocks taken by many threads at once,
// many held at once, of no bytes, over-aligned, used again, and held when
// the program ends. Apart from the threads' start, the heap's traffic is
// the probe's own, of known sizes.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <list>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Ends the program from below main, where a block is still held.
[[noreturn]] void exitFromBelow()
{
    std::exit(3);
}

// Each thread takes and gives back blocksEach blocks between the two lines
// that main writes when all have started and when all are done.
void threads()
{
    const int threadCount = 8;
    const int blocksEach = 100000;
    std::atomic<bool> go{false};
    std::atomic<int> done{0};
    std::atomic<bool> leave{false};
    std::vector<std::thread> workers;
    workers.reserve(threadCount);
    for (int i = 0; i < threadCount; ++i) {
        workers.emplace_back([&] {
            while (!go) {
                std::this_thread::yield();
            }
            for (int n = 0; n < blocksEach; ++n) {
                ::operator delete(::operator new(16));
            }
            ++done;
            while (!leave) {
                std::this_thread::yield();
            }
        });
    }
    std::cout << "8 threads started\n";
    go = true;
    while (done < threadCount) {
        std::this_thread::yield();
    }
    std::cout << "each took and gave back 100000 blocks of 16 bytes\n";
    leave = true;
    for (std::thread &worker : workers) {
        worker.join();
    }
    std::cout << "all joined\n";
}

// Ten thousand blocks held at once, more than the annotator keeps room for
// at first, freed in the order they were taken; on the way, as many as it
// has room for at first, one of them freed and taken again. Then a few,
// taken and freed under lines of their own, where earlier blocks were.
// They are held outside the heap, so that the lines' blocks are theirs
// alone, of one size wherever a pointer's differs.
void manyHeld()
{
    static std::array<void *, 10000> blocks{};
    const auto take = [] { return ::operator new(16); };
    const std::size_t first = 4096;
    std::generate(blocks.begin(), blocks.begin() + first, take);
    ::operator delete(blocks[first - 1]);
    blocks[first - 1] = take();
    std::generate(blocks.begin() + first, blocks.end(), take);
    for (void *block : blocks) {
        ::operator delete(block);
    }
    std::cout << "10000 blocks held at once, and freed\n";
    std::generate(blocks.begin(), blocks.begin() + 20, take);
    std::cout << "20 blocks taken\n";
    std::for_each(blocks.begin(), blocks.begin() + 20,
                  [](void *block) { ::operator delete(block); });
    std::cout << "and freed\n";
}

// A thread takes and gives back blocks all the while main writes its lines,
// as each line's counts are read and started again.
void allocatingWhilePrinting()
{
    std::atomic<bool> stop{false};
    std::thread allocating([&] {
        while (!stop) {
            ::operator delete(::operator new(16));
        }
    });
    for (int i = 0; i < 200; ++i) {
        std::cout << "a line while a thread allocates\n";
    }
    stop = true;
    allocating.join();
}

// Nothing reads either block, so an optimizer may leave out their
// allocation, as it does in a learner's main as short as this: the
// explained build keeps what the code asks for.
void asWritten()
{
    // cppcheck-suppress unusedAllocatedMemory
    int *number = new int(5);
    delete number;
    std::cout << "a new int, freed at once\n";
    {
        std::vector<int> local;
        local.push_back(1);
        local.push_back(2);
    }
    std::cout << "a local vector's two push_backs\n";
}

// A vector's blocks made and freed between two characters of one line:
// each free counted in the line, as its allocation is.
void midLine()
{
    std::cout << "made ";
    {
        std::vector<int> local;
        local.push_back(1);
        local.push_back(2);
    }
    std::cout << "and freed mid-line\n";
}

// Takes and gives back a mebibyte a thousand times: freed storage is used
// again, and so some block lands where an earlier one was.
void reuse()
{
    const std::size_t size = std::size_t{1} << 20;
    std::set<std::uintptr_t> places;
    bool again = false;
    for (int i = 0; i < 1000; ++i) {
        void *block = ::operator new(size);
        again = !places.insert(reinterpret_cast<std::uintptr_t>(block)).second || again;
        ::operator delete(block);
    }
    std::cout << (again ? "freed storage is used again\n" : "freed storage is never used again\n");
}

// A page-sized type, which the aligned forms of new[] allocate.
struct alignas(4096) Page {
    // cppcheck-suppress unusedStructMember
    unsigned char bytes[4096];
};

// Eight arrays of pages held at once: each must be aligned as its type,
// not merely some of them by chance. Between them, blocks of malloc's of
// eight sizes, which the annotator does not see, so that the arrays'
// storage starts at as many places within a page. The line's blocks are
// the arrays alone, held outside the heap.
void alignedArrays()
{
    std::array<Page *, 8> arrays{};
    std::array<void *, 8> between{};
    for (std::size_t i = 0; i < arrays.size(); ++i) {
        between[i] = std::malloc(i * 520);
        arrays[i] = new Page[2];
    }
    bool aligned = true;
    for (std::size_t i = 0; i < arrays.size(); ++i) {
        aligned = aligned && reinterpret_cast<std::uintptr_t>(arrays[i]) % alignof(Page) == 0;
        delete[] arrays[i];
        std::free(between[i]);
    }
    std::cout << (aligned ? "8 arrays of pages, each aligned to 4096\n"
                          : "8 arrays of pages, some misaligned\n");
}

} // namespace

// The throw case lets its exception out of main on purpose.
int main(int argc, char **argv) // NOLINT(bugprone-exception-escape)
{
    const std::string name = argc > 1 ? argv[1] : "";
    if (name == "exit") {
        void *block = ::operator new(24);
        std::cout << "exit, with 24 bytes held\n";
        static_cast<void>(block);
        exitFromBelow();
    } else if (name == "throw") {
        void *block = ::operator new(24);
        std::cout << "thrown out of main\n";
        ::operator delete(block);
        throw std::runtime_error("out of main");
    } else if (name == "as-written") {
        asWritten();
    } else if (name == "mid-line") {
        midLine();
    } else if (name == "threads") {
        threads();
    } else if (name == "many-held") {
        manyHeld();
    } else if (name == "allocating-while-printing") {
        allocatingWhilePrinting();
    } else if (name == "zero") {
        void *block = ::operator new(0);
        std::cout << "a block of 0 bytes taken\n";
        ::operator delete(block);
        std::cout << "and freed\n";
    } else if (name == "reuse") {
        reuse();
    } else if (name == "aligned-arrays") {
        alignedArrays();
    } else if (name == "twelve") {
        // As many blocks as a line lists, and no more.
        std::array<std::unique_ptr<int>, 12> held;
        for (auto &each : held) {
            each = std::make_unique<int>(1);
        }
        std::cout << "12 ints taken\n";
        for (auto &each : held) {
            each.reset();
        }
        std::cout << "and freed\n";
    } else if (name == "byte-ff") {
        // A byte 0xFF within a line is a character like any other, not the
        // end of the stream: the block stands under its line.
        std::cout << '\xff';
        auto number = std::make_unique<int>(1);
        std::cout << " after a byte 0xFF\n";
        number.reset();
        std::cout << "and freed\n";
    } else if (name == "past-last") {
        // However many blocks come after a line's last character, before
        // its end, they stand under the next line.
        std::list<int> values;
        std::cout << "first";
        for (int i = 0; i < 200000; ++i) {
            values.push_back(i);
        }
        std::cout << "\nsecond\n";
    } else if (name == "nothrow-handler-throws") {
        // The nothrow forms give null whatever the new handler throws.
        std::set_new_handler([] { throw 42; });
        void *block = ::operator new(static_cast<std::size_t>(-1), std::nothrow);
        std::cout << (block == nullptr ? "null\n" : "storage\n");
    } else {
        std::cerr << "no case '" << name << "'\n";
        return 2;
    }
    return 0;
}
