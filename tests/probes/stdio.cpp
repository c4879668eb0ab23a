// Writes more than the C library buffers through its standard output alone,
// so that a failed write happens before the check at exit, which learns of
// it only that it happened.
#include <cstdio>

int main()
{
    static const char text[100000] = {};
    std::fwrite(text, 1, sizeof text, stdout);
    return 0;
}
