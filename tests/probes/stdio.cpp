// Writes its text through the C library's standard output alone; the check
// at exit must learn whether it arrived.
#include <cstdio>

int main()
{
    std::fputs("written through stdio\n", stdout);
    return 0;
}
