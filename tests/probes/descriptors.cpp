// Uses up every descriptor it may open before it writes, so that the check
// at exit finds none free. POSIX only.
#include <iostream>

#include <fcntl.h>
#include <sys/resource.h>

int main()
{
    const rlimit limit{16, 16};
    setrlimit(RLIMIT_NOFILE, &limit);
    while (open("/dev/null", O_RDONLY) >= 0) {
    }
    std::cout << "no descriptor left\n";
    return 0;
}
