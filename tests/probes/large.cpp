// Writes many times more text than standard output's buffer holds, through
// std::cout, so that the buffer runs full again and again.
#include <iostream>

int main()
{
    for (int i = 0; i < 10000; ++i) {
        std::cout << "0123456789";
    }
    std::cout << '\n';
    return 0;
}
