// Takes one block from the heap once main has started. Its address is
// written out, so that no compiler can leave the allocation out.
#include <iostream>

int main()
{
    int *number = new int(1);
    std::cout << static_cast<void *>(number) << '\n';
    delete number;
    return 0;
}
