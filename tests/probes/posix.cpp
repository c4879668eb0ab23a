// What a learner's program may do on a POSIX system, one case a run, named
// by the argument, built with and without the annotator as streams.cpp is:
// a fork after a line, whose child writes a line of its own; a block made
// before a fork and freed by both processes; forks while another thread
// allocates, or writes lines, each child taking a block; and an end by
// quick_exit, which runs no exit handler and flushes no stream.
#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <new>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A child that cannot take its block (a lock held at the fork, with no
// thread left to give it back) is ended by the alarm, and the forks stop.
int forksWhileAllocating()
{
    std::atomic<bool> stop{false};
    std::thread allocating([&] {
        while (!stop) {
            ::operator delete(::operator new(16));
        }
    });
    int ended = 0;
    const int children = 200;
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
    bool endedWell = true;
    for (int i = 0; endedWell && i < 200; ++i) {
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
    stop = true;
    writing.join();
    return endedWell ? 0 : 1;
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
        // Each process frees its own copy of the block, the child first.
        auto block = std::make_unique<int>(1);
        std::cout << "before the fork" << std::endl;
        const pid_t child = fork();
        if (child != 0) {
            int status = 0;
            waitpid(child, &status, 0);
        }
        block.reset();
        std::cout << (child == 0 ? "freed by the child\n" : "freed by the parent\n");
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
