// What the debug information says of each return address, read once by
// libbacktrace (from GCC's own folder), which takes its storage from mmap;
// the demangler takes its from malloc. Neither is counted by the annotator.
#include "addresses.h"

#if defined(EXPLAIN_ORIGINS)

#include "names.h"
#include "record.h"

#include <backtrace.h>
#include <cxxabi.h>
#if defined(__linux__)
#include <cerrno>
#include <link.h>
#include <sys/auxv.h>
#endif

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The start of the executable's code, which the linker defines.
extern "C" char __executable_start[]; // NOLINT(bugprone-reserved-identifier)

namespace explain {

namespace {

// The program's own files are those under the project's folder, but for
// the annotator's.
constexpr char sourceRoot[] = EXPLAIN_SOURCE_ROOT;
constexpr char ownFolder[] = "explain/";

// Names kept for good, each once, so that names are told apart by their
// address.
class Names {
public:
    const char *keep(const char *text)
    {
        const std::size_t length = std::strlen(text);
        std::size_t slot = hash(text, length) & (index_.size() - 1);
        for (std::size_t probes = 0; probes < index_.size(); ++probes) {
            const char *kept = index_.at(slot);
            if (kept == nullptr) {
                if (room_.size() - used_ <= length || probes * 2 > index_.size()) {
                    return full;
                }
                char *made = room_.data() + used_;
                std::memcpy(made, text, length + 1);
                used_ += length + 1;
                index_.at(slot) = made;
                return made;
            }
            if (std::strcmp(kept, text) == 0) {
                return kept;
            }
            slot = (slot + 1) & (index_.size() - 1);
        }
        return full;
    }

    static constexpr const char *full = "(not named: too many names)";

private:
    static std::size_t hash(const char *text, std::size_t length)
    {
        std::uint64_t value = 14695981039346656037ULL;
        for (std::size_t i = 0; i < length; ++i) {
            value = (value ^ static_cast<unsigned char>(text[i])) * 1099511628211ULL;
        }
        return static_cast<std::size_t>(value);
    }

    std::array<char, std::size_t{1} << 19U> room_{};
    std::size_t used_ = 0;
    std::array<const char *, 8192> index_{};
};

Names names;

std::array<Address, 16384> addresses{};
std::size_t addressesKept = 0;

backtrace_state *state = nullptr;
bool unreadable = false;
// The name of the program's entry, kept, once the debug information is read.
const char *mainName = nullptr;

void ignoreError(void * /*data*/, const char * /*message*/, int /*number*/)
{
}

bool programFile(const char *file)
{
    const std::size_t root = sizeof sourceRoot - 1;
    return file != nullptr && std::strncmp(file, sourceRoot, root) == 0 &&
           std::strncmp(file + root, ownFolder, sizeof ownFolder - 1) != 0;
}

// A name the debug information gives as it is, not mangled, as GCC's for
// a template function of a lambda: less the template arguments it ends
// with, as the short form of a mangled name is.
void withoutArguments(char *name)
{
    std::size_t end = std::strlen(name);
    if (end == 0 || name[end - 1] != '>') {
        return;
    }
    int depth = 0;
    while (end-- > 0) {
        if (name[end] == '>') {
            ++depth;
        } else if (name[end] == '<') {
            --depth;
        }
        if (depth == 0) {
            break;
        }
    }
    while (end > 0 && name[end - 1] == ' ') {
        --end;
    }
    if (end > 0) {
        name[end] = '\0';
    }
}

// A function's name as a learner reads it, kept.
const char *functionName(const char *linkage)
{
    if (linkage == nullptr) {
        return nullptr;
    }
    int status = 0;
    char *demangled = abi::__cxa_demangle(linkage, nullptr, nullptr, &status);
    std::array<char, heap::nameRoom> text{};
    heap::shortName(status == 0 && demangled != nullptr ? demangled : linkage, text.data(),
                    text.size());
    std::free(demangled); // NOLINT(cppcoreguidelines-no-malloc)
    if (status != 0) {
        withoutArguments(text.data());
    }
    return names.keep(text.data());
}

// The frames at one address, innermost first, up to the program's own.
struct Reading {
    Address &address;
    const char *inner = nullptr;
    bool any = false;
};

int frameAt(void *data, std::uintptr_t /*pc*/, const char *file, int line, const char *function)
{
    auto &reading = *static_cast<Reading *>(data);
    reading.any = reading.any || function != nullptr;
    if (!programFile(file)) {
        reading.inner = functionName(function);
        if (reading.inner != nullptr) {
            reading.address.outer = reading.inner;
        }
        return 0;
    }
    std::array<char, heap::nameRoom> statement{};
    std::snprintf(statement.data(), statement.size(), "%s:%d", file + sizeof sourceRoot - 1, line);
    reading.address.statement = names.keep(statement.data());
    reading.address.called = reading.inner;
    return 1;
}

void symbolAt(void *data, std::uintptr_t /*pc*/, const char *symbol, std::uintptr_t /*value*/,
              std::uintptr_t /*size*/)
{
    static_cast<Address *>(data)->outer = functionName(symbol);
}

// The file of the executable's code: null for /proc/self/exe, which names
// it unless the program was started by naming its loader, as an emulator
// may; the loader is then no interpreter the system started (AT_BASE is 0)
// for a program that names one, and the program's name is its argv[0].
const char *executableFile()
{
#if defined(__linux__)
    if (getauxval(AT_BASE) != 0) {
        return nullptr;
    }
    bool interpreted = false;
    dl_iterate_phdr(
        [](dl_phdr_info *info, std::size_t /*size*/, void *data) {
            const auto code = reinterpret_cast<std::uintptr_t>(__executable_start);
            bool ours = false;
            bool interpreter = false;
            for (std::size_t i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr) &segment = info->dlpi_phdr[i];
                const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
                ours = ours || (segment.p_type == PT_LOAD && code >= start &&
                                code < start + segment.p_memsz);
                interpreter = interpreter || segment.p_type == PT_INTERP;
            }
            *static_cast<bool *>(data) = ours && interpreter;
            return ours ? 1 : 0;
        },
        &interpreted);
    return interpreted ? program_invocation_name : nullptr;
#else
    return nullptr;
#endif
}

// Whether the debug information read is the executable's: that of this
// function's code. Where it is not, no origin is known.
bool readsItself();

// The debug information, read the first time it is asked for; false where
// it cannot be.
bool ready()
{
    if (state == nullptr && !unreadable) {
        state = backtrace_create_state(executableFile(), 1, ignoreError, nullptr);
        unreadable = state == nullptr || !readsItself();
        mainName = names.keep("main");
    }
    return !unreadable;
}

bool readsItself()
{
    bool found = false;
    backtrace_pcinfo(
        state, reinterpret_cast<std::uintptr_t>(&readsItself),
        [](void *data, std::uintptr_t /*pc*/, const char *file, int /*line*/,
           const char * /*function*/) {
            *static_cast<bool *>(data) = *static_cast<bool *>(data) || file != nullptr;
            return 0;
        },
        ignoreError, &found);
    return found;
}

Address read(std::uintptr_t pc)
{
    Address address;
    address.pc = pc;
    Reading reading{address};
    backtrace_pcinfo(state, pc, frameAt, ignoreError, &reading);
    if (!reading.any) {
        backtrace_syminfo(state, pc, symbolAt, ignoreError, &address);
    }
    return address;
}

// An address's reading, once.
const Address &find(std::uintptr_t pc)
{
    const std::size_t mask = addresses.size() - 1;
    std::size_t slot = static_cast<std::size_t>((pc >> 2U) * 0x9E3779B97F4A7C15ULL) & mask;
    while (addresses.at(slot).pc != 0 && addresses.at(slot).pc != pc) {
        slot = (slot + 1) & mask;
    }
    if (addresses.at(slot).pc == pc) {
        return addresses.at(slot);
    }
    static Address unkept;
    unkept = read(pc);
    if (addressesKept * 4 >= addresses.size() * 3) {
        return unkept;
    }
    ++addressesKept;
    addresses.at(slot) = unkept;
    return addresses.at(slot);
}
} // namespace

bool readable()
{
    return ready();
}

const Address &lookUp(std::uintptr_t pc)
{
    return find(pc);
}

const char *keepName(const char *text)
{
    return names.keep(text);
}

const char *entryName()
{
    return mainName;
}

void unwind(int (*take)(void *data, std::uintptr_t pc), void *data)
{
    backtrace_simple(state, 0, take, ignoreError, data);
}

} // namespace explain

#endif
