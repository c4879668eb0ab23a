// The mistakes a course on containers teaches first, one a case, each
// made after a line is printed, and one program that makes none. A line
// that the checks' words name is marked "// line: NAME".
#include <climits>
#include <deque>
#include <iostream>
#include <list>
#include <string>
#include <vector>

namespace {

// Its iterator, to a block that push_back replaces.
void vectorIterator()
{
    std::vector<int> values{1, 2, 3}; // line: vector-made
    auto first = values.begin();
    std::cout << "first is " << *first << '\n';
    values.push_back(4); // line: vector-grown
    // cppcheck-suppress invalidContainer ; the mistake
    std::cout << "first is now " << *first << '\n'; // line: vector-used
}

// Its iterator, to a chunk that push_back keeps: the deque frees nothing,
// and the iterator is invalid all the same.
void dequeIterator()
{
    std::deque<int> values{1};
    auto first = values.begin();
    std::cout << "first is " << *first << '\n';
    values.push_back(2);
    // cppcheck-suppress invalidContainer ; the mistake
    std::cout << "first is now " << *first << '\n'; // line: deque-used
}

void reference()
{
    std::vector<int> values{1}; // line: reference-made
    const int &first = values.front();
    std::cout << "first is " << first << '\n';
    for (int i = 0; i < 100; ++i) {
        values.push_back(i); // line: reference-grown
    }
    // cppcheck-suppress invalidContainerReference ; the mistake
    std::cout << "first is now " << first << '\n'; // line: reference-used
}

void listIterator()
{
    std::list<int> values{1, 2}; // line: list-made
    auto first = values.begin();
    std::cout << "first is " << *first << '\n';
    // cppcheck-suppress eraseDereference ; the mistake, seen where it is set up
    values.erase(first);                            // line: list-erased
    std::cout << "first is now " << *first << '\n'; // line: list-used
}

// A string too long to be kept inside the string object, with either
// library, made longer.
void cString()
{
    std::string text(30, 'a'); // line: string-made
    const char *characters = text.c_str();
    std::cout << "text starts with " << characters[0] << '\n';
    text.append(100, 'b'); // line: string-grown
    // cppcheck-suppress invalidContainer ; the mistake
    std::cout << "it now starts with " << characters[0] << '\n'; // line: string-used
}

void index()
{
    std::vector<int> values{1, 2, 3};
    std::cout << "values has " << values.size() << '\n';
    // cppcheck-suppress containerOutOfBounds ; the mistake
    std::cout << "values[3] is " << values[3] << '\n'; // line: index-used
}

void popEmpty()
{
    std::vector<int> values;
    std::cout << "values has " << values.size() << '\n';
    values.pop_back(); // line: pop-empty
}

// A recursion without end, each call with a block: the stack runs out as
// likely in the annotator's count of a block as anywhere.
int deeper(int depth)
{
    const std::vector<int> here{depth}; // line: recursion
    return depth < 0 ? 0 : deeper(depth + 1) + here.front();
}

// Not a mistake of storage, but one the checks stop the program for too.
void exception()
{
    const std::vector<int> values{1, 2, 3};
    std::cout << "values has " << values.size() << '\n';
    // cppcheck-suppress containerOutOfBounds ; the mistake
    std::cout << "values.at(5) is " << values.at(5) << '\n'; // line: exception-thrown
}

void overflow(int by)
{
    int large = INT_MAX - 1;
    std::cout << "large is " << large << '\n';
    large += by; // line: overflow-made
    std::cout << "large is now " << large << '\n';
}

// The three containers, used as they may be.
void correct()
{
    std::vector<int> numbers;
    numbers.reserve(2);
    numbers.push_back(1);
    numbers.push_back(2);
    std::cout << "numbers holds " << numbers.size() << '\n';
    std::list<int> linked{1, 2};
    linked.erase(linked.begin());
    std::cout << "linked holds " << linked.size() << '\n';
    std::deque<int> queue{1};
    queue.push_front(0);
    std::cout << "queue holds " << queue.size() << '\n';
}

} // namespace

int main(int argc, char **argv) // NOLINT(bugprone-exception-escape)
{
    const std::string which = argc > 1 ? argv[1] : "";
    // What the program writes to std::cerr stays among its lines.
    std::cerr << "case " << which << '\n';
    if (which == "vector-iterator") {
        vectorIterator();
    } else if (which == "deque-iterator") {
        dequeIterator();
    } else if (which == "reference") {
        reference();
    } else if (which == "list-iterator") {
        listIterator();
    } else if (which == "c-str") {
        cString();
    } else if (which == "index") {
        index();
    } else if (which == "pop-empty") {
        popEmpty();
    } else if (which == "recursion") {
        std::cout << "going deeper\n";
        return deeper(0);
    } else if (which == "exception") {
        exception();
    } else if (which == "overflow") {
        overflow(argc + 1);
    } else if (which == "correct") {
        correct();
    } else {
        std::cerr << "mistakes: no case '" << which << "'\n";
        return 2;
    }
}
