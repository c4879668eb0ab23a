// heap_check COMMAND ARG...: the tests' reader of annotations, records and
// pictures, so that the build's scripts only run programs and compare.
#include "check.h"

#include <cstring>
#include <exception>
#include <iostream>

int main(int argc, char **argv)
{
    const struct {
        const char *name;
        int (*run)(const Arguments &);
    } commands[] = {{"annotations", checkAnnotations},
                    {"freed", checkFreed},
                    {"names", checkNames},
                    {"origins", checkOrigins},
                    {"picture", checkPicture},
                    {"readme", checkReadme},
                    {"traced", checkTraced}};
    if (argc >= 2) {
        for (const auto &command : commands) {
            if (std::strcmp(argv[1], command.name) == 0) {
                try {
                    // The arguments start after the command's own name, so a check finds its first
                    // operand at index 0, and an empty list where argc is 2.
                    return command.run(Arguments(argv + 2, argv + argc));
                } catch (const std::exception &error) {
                    // What a check throws, such as readRecord's "cannot read" for a missing file,
                    // ends as a failed check with status 1, not as an abort.
                    std::cerr << "heap_check " << command.name << ": " << error.what() << '\n';
                    return 1;
                }
            }
        }
    }
    // Reached with no command or with one the table lacks; status 2 tells this from a failed
    // check.
    std::cerr << "usage: heap_check annotations|freed|names|origins|picture|readme|traced ARG...\n";
    return 2;
}
