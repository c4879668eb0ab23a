// Leaves its text in standard output's buffer and puts the stream into an
// error state that no failed write caused; the text must still arrive.
#include <iostream>

int main()
{
    std::cout << "left in the buffer\n";
    std::cout.setstate(std::ios::failbit);
    return 0;
}
