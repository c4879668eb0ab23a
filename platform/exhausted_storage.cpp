// When the heap has no storage left, the program ends at once with a
// message instead of an exception: pending standard output is flushed, the
// message follows it on standard error, and the process exits with status 1.
// This holds for new (std::nothrow) too, which then never returns null.
#include <cstdlib>
#include <iostream>
#include <new>

namespace {

[[noreturn]] void reportExhaustedStorage()
{
    // std::cerr is tied to std::cout, so the pending output goes out first.
    std::cerr << "out of memory" << std::endl;
    std::exit(EXIT_FAILURE);
}

// Installed during static initialisation, so that it is in effect before
// main allocates anything; operator new calls it instead of throwing.
struct HandlerInstaller {
    HandlerInstaller() noexcept { std::set_new_handler(reportExhaustedStorage); }
};
const HandlerInstaller handlerInstaller;

} // namespace
