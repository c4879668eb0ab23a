// A million blocks from a handful of statements, under ten lines: what
// naming each block's statement costs (bench/origins_cost.sh). With the
// argument "strings", a third of them are long strings', which GNU's
// library and libc++ allocate from their shared objects.
#include <cstring>
#include <iostream>
#include <list>
#include <memory>
#include <string>

// A failure to allocate ends the benchmark as any program's.
int main(int argc, char **argv) // NOLINT(bugprone-exception-escape)
{
    const bool strings = argc > 1 && std::strcmp(argv[1], "strings") == 0;
    std::list<int> values;
    for (int line = 0; line < 10; ++line) {
        for (int i = 0; i < 25000; ++i) {
            values.push_back(i);
            const auto number = std::make_unique<int>(i);
            if (strings) {
                const std::string text(40, 'x');
                values.push_front(static_cast<int>(text.size()));
            } else {
                values.push_front(*number);
            }
        }
        values.clear();
        std::cout << "line " << line << '\n';
    }
    return 0;
}
