#include "check.h"

#include <iostream>

int checkPicture(const Arguments & /*arguments*/)
{
    std::cerr << "heap_check picture: not written yet\n";
    return 2;
}
