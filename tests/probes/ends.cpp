// What a learner's program may do at its ends and with its own files, run
// with and without the annotator: an exception caught from std::cout, a
// stream used or tied after main, standard error made wide, buffered,
// reopened, closed at start, or left without a line end.
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <iostream>
#include <string>

namespace {

// Run after main by a global's destructor, as a learner's global would.
struct AtEnd {
    AtEnd() = default;
    AtEnd(const AtEnd &) = delete;
    AtEnd &operator=(const AtEnd &) = delete;
    ~AtEnd()
    {
        if (run != nullptr) {
            run();
        }
    }

    void (*run)() = nullptr;
};

// Destroyed after every object of the program's and after the annotator's
// end, as a runtime's own object would be: it says what std::cout is tied
// to then.
struct Last {
    Last() = default;
    Last(const Last &) = delete;
    Last &operator=(const Last &) = delete;
    ~Last()
    {
        if (sayTie) {
            std::cout << (std::cout.tie() == &std::clog ? "tied to std::clog at the end\n"
                                                        : "not tied to std::clog at the end\n");
        }
    }

    std::ios_base::Init streams;
    bool sayTie = false;
};
#if defined(__GNUC__)
Last last __attribute__((init_priority(101)));
#else
Last last;
#endif

// A stream over std::cout's buffer, made before main and destroyed after
// the global below, which writes to it.
std::ostream alongside(std::cout.rdbuf());
AtEnd atEnd;

int usage(const std::string &name)
{
    std::cerr << "no case '" << name << "'\n";
    return 2;
}

} // namespace

// With its exceptions asked for, std::cout may throw out of main, as a
// learner's would.
int main(int argc, char **argv) // NOLINT(bugprone-exception-escape)
{
    const std::string name = argc > 1 ? argv[1] : "";
    const char *path = argc > 2 ? argv[2] : "";
    if (name == "failure-caught") {
        // The failure throws; the stream stays failed, and the program ends
        // well.
        std::cout << "before the failure\n";
        try {
            std::cout.exceptions(std::ios::failbit);
            std::cout.setstate(std::ios::failbit);
        } catch (const std::ios_base::failure &) {
            std::fputs("caught\n", stdout);
        }
    } else if (name == "cerr-after-main") {
        std::cerr.rdbuf(std::cout.rdbuf());
        std::cout << "a line\n";
        atEnd.run = [] { std::cerr << "written to std::cerr after main\n"; };
    } else if (name == "stream-after-main") {
        std::cout << "a line\n";
        atEnd.run = [] { alongside << "written through std::cout's buffer after main\n"; };
    } else if (name == "wide-stderr") {
        std::fwide(stderr, 1);
        std::cout << "a line\n";
    } else if (name == "stderr-buffered-abort") {
        // The warning is lost in the program's buffer, as it would be
        // without the annotator.
        static char buffer[BUFSIZ];
        std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
        std::fputs("a warning\n", stderr);
        std::cout << "a line\n";
        std::abort();
    } else if (name == "stderr-reopened") {
        if (std::freopen(path, "w", stderr) == nullptr) {
            return 3;
        }
        std::fputs("a message of the program's\n", stderr);
        std::cout << "a line\n";
    } else if (name == "own-log") {
        // Run with standard error closed, the log takes its descriptor.
        std::FILE *log = std::fopen(path, "w");
        if (log == nullptr) {
            return 3;
        }
        std::fputs("a message of the program's\n", log);
        std::cout << "a line\n";
        std::fclose(log);
    } else if (name == "error-line-open") {
        std::cout << "a line\n";
        std::cerr << "done.";
    } else if (name == "tie-after-main") {
        std::cout << "a line\n";
        last.sayTie = true;
        atEnd.run = [] { std::cout.tie(&std::clog); };
    } else {
        return usage(name);
    }
    return 0;
}
