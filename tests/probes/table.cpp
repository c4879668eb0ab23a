// The annotator's table of blocks on its own, with made-up addresses that
// are never dereferenced: what it keeps of a block is what it gives back,
// at the edges of what a slot packs (sizes from 8 MiB, identities from
// 2^40, both kept aside), and through a long run of blocks kept and
// forgotten in a random order, checked against a map, while the tables
// grow and are given back. Prints what failed, and ends with 1 if any did.
#include "table.h"

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <unordered_map>
#include <vector>

namespace {

int failures = 0;

void *address(std::uintptr_t at)
{
    return reinterpret_cast<void *>(at); // NOLINT(performance-no-int-to-ptr): never dereferenced
}

bool same(const explain::Kept &a, const explain::Kept &b)
{
    return a.size == b.size && a.aligned == b.aligned && a.id == b.id;
}

void fail(const char *what, std::uintptr_t at)
{
    std::cout << what << " at 0x" << std::hex << at << std::dec << '\n';
    ++failures;
}

// Forgets the block at `at`, which must be kept as `kept`, and then must
// not be.
void forgetKept(std::uintptr_t at, const explain::Kept &kept)
{
    explain::Kept found;
    if (!explain::forgetBlock(address(at), found)) {
        fail("a kept block was not found", at);
    } else if (!same(found, kept)) {
        fail("a block was found with what another was kept with", at);
    }
    if (explain::forgetBlock(address(at), found)) {
        fail("a block was found again once forgotten", at);
    }
}

void edges()
{
    constexpr std::size_t mib8 = std::size_t{1} << 23U;
    constexpr std::uint64_t id40 = std::uint64_t{1} << 40U;
    const std::vector<explain::Kept> cases = {
        {0, false, 1},                                    // no bytes
        {1, true, 2},                                     // aligned
        {mib8 - 1, true, id40 - 1},                       // the most a slot packs
        {mib8, false, 3},                                 // too large to pack
        {mib8, true, 4},                                  // and aligned
        {static_cast<std::size_t>(PTRDIFF_MAX), true, 5}, // the largest there can be
        {16, false, id40},                                // an identity too large
        {16, true, UINT64_MAX},                           // the last identity
    };
    // Kept all at once, among packed ones, then forgotten in turn.
    std::uintptr_t at = 0x10000;
    for (const explain::Kept &kept : cases) {
        if (!explain::keepBlock(address(at), kept) ||
            !explain::keepBlock(address(at + 16), explain::Kept{24, false, kept.id})) {
            fail("no room for a block", at);
        }
        at += 0x1000;
    }
    at = 0x10000;
    for (const explain::Kept &kept : cases) {
        forgetKept(at, kept);
        forgetKept(at + 16, explain::Kept{24, false, kept.id});
        at += 0x1000;
    }
    explain::Kept found;
    if (explain::forgetBlock(address(0x20000), found)) {
        fail("a block never kept was found", 0x20000);
    }
}

// Blocks kept and forgotten at random, in near addresses, where runs of
// the table meet and wrap, and far ones, many more than the first table
// holds, some too large to pack, and at times all forgotten.
class RandomRun {
public:
    void run()
    {
        for (int round = 0; round < 6; ++round) {
            const std::uint64_t most = round % 2 == 0 ? 3000 : 200000;
            for (int step = 0; step < 400000; ++step) {
                if (held.size() < most && (order.empty() || random(5) < 3)) {
                    if (!keepOne()) {
                        return;
                    }
                } else {
                    forgetOne(static_cast<std::size_t>(random(order.size())));
                }
            }
            while (!order.empty()) {
                forgetOne(order.size() - 1);
            }
        }
    }

private:
    std::uint64_t random(std::uint64_t below)
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state >> 33U) % below;
    }

    // False where the table had no room.
    bool keepOne()
    {
        const auto at = static_cast<std::uintptr_t>(
            random(4) == 0 ? (random(UINT32_MAX) + 1) << 16U : 0x100000 + (random(1U << 22U) * 16));
        if (held.count(at) != 0) {
            return true;
        }
        // One in 50 too large to pack, kept aside.
        const std::uint64_t size = random(50) == 0 ? (1U << 23U) + random(1000) : random(100000);
        const explain::Kept kept{static_cast<std::size_t>(size), random(2) == 0, id++};
        if (!explain::keepBlock(address(at), kept)) {
            fail("no room for a block", at);
            return false;
        }
        held[at] = kept;
        order.push_back(at);
        return true;
    }

    void forgetOne(std::size_t which)
    {
        const std::uintptr_t at = order[which];
        order[which] = order.back();
        order.pop_back();
        forgetKept(at, held[at]);
        held.erase(at);
    }

    std::uint64_t state = 12345;
    std::uint64_t id = 1;
    std::unordered_map<std::uintptr_t, explain::Kept> held;
    std::vector<std::uintptr_t> order;
};

} // namespace

// A failure to allocate ends the test as any program's.
int main() // NOLINT(bugprone-exception-escape)
{
    edges();
    RandomRun().run();
    std::cout << (failures == 0 ? "the table kept every block as it was given\n" : "");
    return failures == 0 ? 0 : 1;
}
