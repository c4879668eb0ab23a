// What a learner's program may do on a POSIX system, one case a run, named
// by the argument, built with and without the annotator as idioms.cpp is:
// a fork after a line, whose child writes a line of its own, and an end by
// quick_exit, which runs no exit handler and flushes no stream.
#include <cstdlib>
#include <iostream>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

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
    } else if (name == "quick-exit") {
        std::cout << "a line, then quick_exit\n";
        std::quick_exit(0);
    } else {
        std::cerr << "no case '" << name << "'\n";
        return 2;
    }
    return 0;
}
