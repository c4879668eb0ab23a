// 100 000 blocks, a list's nodes, taken and given back under 100 lines: the
// explained build's cost against the plain one's (bench/annotator_cost.sh).
#include <iostream>
#include <list>

int main()
{
    std::list<int> values;
    for (int line = 0; line < 100; ++line) {
        for (int i = 0; i < 1000; ++i) {
            values.push_back(i);
        }
        values.clear();
        std::cout << "line " << line << '\n';
    }
    return 0;
}
