// Writes more than the C library buffers through its standard output alone,
// so that a failed write happens before the check at exit, which learns of
// it only that it happened.
#include <cstdio>
#include <string>

int main()
{
    const std::string text(100000, 'x');
    std::fputs(text.c_str(), stdout);
    return 0;
}
