#include "check.h"

#include <iostream>

int checkAnnotations(const Arguments & /*arguments*/)
{
    std::cerr << "heap_check annotations: not written yet\n";
    return 2;
}
