// The statements whose blocks the record must name, each marked at its end
// with the name tests/origins.cases gives it, one case an argument.
#include <deque>
#include <iostream>
#include <list>
#include <string>
#include <vector>

namespace {

// Takes its vector by value, as a learner may: the copy is the point.
// cppcheck-suppress passedByValue
std::size_t sizeByValue(std::vector<int> values) // NOLINT(performance-unnecessary-value-param)
{
    return values.size();
}

// A function of the program's own: its blocks are its statement's, not its
// caller's.
std::size_t fill(std::vector<int> &values)
{
    values.push_back(7); // origin: in-function
    return values.size();
}

} // namespace

// A failure to allocate ends the probe as any program's.
int main(int argc, char **argv) // NOLINT(bugprone-exception-escape)
{
    const std::string name = argc > 1 ? argv[1] : "";
    if (name == "appends") {
        std::vector<int> v;
        v.push_back(1); // origin: vector-first
        v.push_back(2); // origin: vector-second
        std::list<int> l;
        l.push_back(3); // origin: list
        std::cout << v.size() + l.size() << " appended\n";
    } else if (name == "by-value") {
        const std::vector<int> c(100);                      // origin: made
        std::cout << "by value " << sizeByValue(c) << '\n'; // origin: copied
        std::cout << "and after\n";
    } else if (name == "shrink") {
        std::vector<int> v(10); // origin: made
        v.clear();
        v.shrink_to_fit(); // origin: shrunk
        std::cout << "capacity " << v.capacity() << '\n';
    } else if (name == "string-deque") {
        const std::string s(40, 'x'); // origin: string
        std::deque<double> d;         // origin: deque
        d.push_back(1.5);             // origin: deque-append
        std::cout << s.size() + d.size() << " in all\n";
    } else if (name == "assign") {
        std::vector<int> v(2);
        v = std::vector<int>(5); // origin: assigned
        std::cout << v.size() << " assigned\n";
    } else if (name == "mid-line") {
        std::vector<int> v;
        std::cout << "x";
        v.push_back(1), v.push_back(2); // origin: mid-line
        std::cout << "y\n";
    } else if (name == "function") {
        std::vector<int> v;
        const std::size_t filled = fill(v); // origin: calling
        std::cout << filled << " filled\n";
    } else {
        std::cerr << "no case '" << name << "'\n";
        return 2;
    }
    return 0;
}
