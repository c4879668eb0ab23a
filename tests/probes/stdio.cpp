// Writes through the C library's standard output alone: one line, which
// the check at exit must see arrive, or with any argument more than the
// library buffers, so that the write fails before the check, which then
// learns of it only that it happened.
#include <cstdio>

int main(int argc, char ** /*argv*/)
{
    if (argc > 1) {
        static const char zeros[100000] = {};
        std::fwrite(zeros, 1, sizeof zeros, stdout);
    } else {
        std::fputs("written through stdio\n", stdout);
    }
    return 0;
}
