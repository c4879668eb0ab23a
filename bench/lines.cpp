// Runs whose records a picture must draw in bounded memory and time
// (bench/picture_cost.sh): `many N`, N lines, each with blocks allocated
// and freed, some kept to the end; `wide BYTES`, one line of BYTES bytes.
#include <cstdlib>
#include <iostream>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A failure to allocate ends the benchmark as any program's.
int main(int argc, char **argv) // NOLINT(bugprone-exception-escape)
{
    const std::string_view name = argc > 2 ? argv[1] : "";
    const long count = argc > 2 ? std::atol(argv[2]) : 0;
    if (name == "many" && count > 0) {
        std::list<int> recent;
        std::vector<std::unique_ptr<int>> kept;
        for (long line = 0; line < count; ++line) {
            recent.push_back(static_cast<int>(line));
            recent.push_back(static_cast<int>(line));
            if (recent.size() > 8) {
                recent.pop_front();
                recent.pop_front();
            }
            if (line % 1000 == 0) {
                kept.push_back(std::make_unique<int>(static_cast<int>(line)));
            }
            std::cout << "line " << line << '\n';
        }
    } else if (name == "wide" && count > 0) {
        const std::string text(static_cast<std::size_t>(count), 'w');
        std::cout << text << '\n';
    } else {
        std::cerr << "usage: bench_lines_explained many LINES | wide BYTES\n";
        return 2;
    }
    return 0;
}
