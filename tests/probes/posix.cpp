// What a learner's program may do on a POSIX system, one case a run, named
// by the argument, built with and without the annotator as streams.cpp is:
// a fork after a line, whose child writes a line of its own; a block made
// before a fork and freed by both processes; forks while another thread
// allocates, or writes lines, each child taking a block; the program
// started again by exec; its own descriptors, and stdout's lock held; and
// an end by quick_exit, which runs no exit handler and flushes no stream.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int children = 200;

// Forks until a child fails to take its block and end, or every child has:
// one that cannot (a lock held at the fork, with no thread left to give it
// back) is ended by the alarm. Says how many ended well.
int forkChildren()
{
    int ended = 0;
    for (bool endedWell = true; endedWell && ended < children; ended += endedWell ? 1 : 0) {
        const pid_t child = fork();
        if (child == 0) {
            alarm(1);
            ::operator delete(::operator new(24));
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        endedWell = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return ended;
}

// The forks while another thread allocates.
int forksWhileAllocating()
{
    std::atomic<bool> stop{false};
    std::thread allocating([&] {
        while (!stop) {
            ::operator delete(::operator new(16));
        }
    });
    const int ended = forkChildren();
    stop = true;
    allocating.join();
    std::cout << ended << " of " << children << " children took a block and ended\n";
    return ended == children ? 0 : 1;
}

// The same while another thread writes lines, each of which takes the
// annotator's lock of lines and then its lock of blocks: a fork that took
// them in the other order would wait for ever. The lines go to
// /dev/null, and the status says whether every child ended.
int forksWhileWriting()
{
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, STDOUT_FILENO) < 0) {
        return 3;
    }
    std::atomic<bool> stop{false};
    std::thread writing([&] {
        while (!stop) {
            std::cout << "a line while main forks\n";
        }
    });
    const int ended = forkChildren();
    stop = true;
    writing.join();
    return ended == children ? 0 : 1;
}

// Every descriptor past the standard three closed, then a file of the
// program's opened and given every number up to 1023 as well: the
// annotator's text must not land in it, whichever it had.
int ownDescriptors(const char *path)
{
    for (int descriptor = 3; descriptor < 1024; ++descriptor) {
        close(descriptor);
    }
    const int file = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0) {
        return 3;
    }
    for (int descriptor = file + 1; descriptor < 1024; ++descriptor) {
        dup2(file, descriptor);
    }
    std::cout << "descriptor " << file << " is the program's file\n";
    if (write(file, "the program's own text\n", 23) != 23) {
        return 4;
    }
    std::cout << "written\n";
    return 0;
}

// main holds standard output's lock while a thread writes a line, then
// writes one itself: the thread waits for the lock, as without the
// annotator, and main never waits for the thread.
void outputLockHeld()
{
    flockfile(stdout);
    std::thread writing([] { std::cout << "from the thread\n"; });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::cout << "from main, holding standard output's lock\n";
    funlockfile(stdout);
    writing.join();
    std::cout << "joined\n";
}

// A thread holds standard output's lock until main has written a line to
// std::cout, which no longer writes through the C library: main never
// waits for that lock, as without the annotator. The alarm ends a run
// that does. LLVM's library writes std::cout through the C library
// whatever sync_with_stdio says: there the lock is not held.
void outputLockHeldUnsynced()
{
    std::ios::sync_with_stdio(false);
#ifdef _LIBCPP_VERSION
    std::cout << "from main, while a thread holds standard output's lock" << std::endl;
    std::cout << "joined\n";
    return;
#endif
    alarm(10);
    std::mutex state;
    std::condition_variable changed;
    bool held = false;
    bool written = false;
    std::thread holding([&] {
        flockfile(stdout);
        {
            const std::lock_guard<std::mutex> lock(state);
            held = true;
        }
        changed.notify_one();
        std::unique_lock<std::mutex> lock(state);
        changed.wait(lock, [&] { return written; });
        funlockfile(stdout);
    });
    {
        std::unique_lock<std::mutex> lock(state);
        changed.wait(lock, [&] { return held; });
    }
    std::cout << "from main, while a thread holds standard output's lock" << std::endl;
    {
        const std::lock_guard<std::mutex> lock(state);
        written = true;
    }
    changed.notify_one();
    holding.join();
    std::cout << "joined\n";
}

// Each process frees its own copy of a block made before the fork, the
// child first.
void forkFrees()
{
    auto block = std::make_unique<int>(1);
    std::cout << "before the fork" << std::endl;
    const pid_t child = fork();
    if (child != 0) {
        int status = 0;
        waitpid(child, &status, 0);
    }
    block.reset();
    std::cout << (child == 0 ? "freed by the child\n" : "freed by the parent\n");
}

// The program started again by exec, explained as well: its record is not
// the one its parent writes. The child writes more than the parent, so
// that a record made anew over the parent's would not pass for one.
void execSelf(const char *self, bool execed)
{
    const auto held = std::make_unique<int>(1);
    if (execed) {
        const auto other = std::make_unique<double>(2.0);
        std::cout << "started by exec\nand a line more\n";
        return;
    }
    std::cout << "before the exec" << std::endl;
    const pid_t child = fork();
    if (child == 0) {
        execl(self, self, "execed", static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::cout << "after the exec\n";
}

} // namespace

int main(int argc, char **argv)
{
    const std::string_view name = argc > 1 ? argv[1] : "";
    if (name == "fork") {
        std::cout << "before\n";
        const pid_t child = fork();
        if (child == 0) {
            std::cout << "after\n";
            return 0;
        }
        int status = 0;
        waitpid(child, &status, 0);
    } else if (name == "fork-frees") {
        forkFrees();
    } else if (name == "first-descriptor") {
        std::cout << "the first file opened takes descriptor " << open("/dev/null", O_RDONLY)
                  << "\n";
    } else if (name == "own-descriptors") {
        return ownDescriptors(argc > 2 ? argv[2] : "");
    } else if (name == "output-lock-held") {
        outputLockHeld();
    } else if (name == "output-lock-held-unsynced") {
        outputLockHeldUnsynced();
    } else if (name == "exec-self" || name == "execed") {
        execSelf(argv[0], name == "execed");
    } else if (name == "forks-while-writing") {
        return forksWhileWriting();
    } else if (name == "forks-while-allocating") {
        return forksWhileAllocating();
    } else if (name == "quick-exit") {
        std::cout << "a line, then quick_exit\n";
        std::quick_exit(0);
    } else {
        std::cerr << "no case '" << name << "'\n";
        return 2;
    }
    return 0;
}
