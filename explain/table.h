// The annotator's table of the blocks it has handed out, found by address:
// slots of 16 bytes in open-addressing tables found by linear probing,
// whose storage stays a fixed share of what the blocks held cost malloc,
// however little storage is left. Part of blocks.cpp, which alone includes
// it (and the table's test), so that keeping and forgetting a block are
// compiled into the operators; not locked: its callers hold heapLock.
#ifndef EXPLAIN_TABLE_H
#define EXPLAIN_TABLE_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace explain {

namespace {

// What the table keeps of a block: its size, whether it was aligned within
// a larger block of malloc's, and its identity.
struct Kept {
    std::size_t size = 0;
    bool aligned = false;
    std::uint64_t id = 0;
};

// A block's address, inverted, so that the table holds no pointer to it and
// a block the program has lost stays lost to a leak checker. Nothing is
// kept in front of a block: the pointer a program keeps is malloc's own, as
// without the annotator. An empty slot's key is 0.
std::uintptr_t keyOf(const void *block)
{
    return ~reinterpret_cast<std::uintptr_t>(block);
}

// Most blocks: the key, and the identity, the aligned bit and the size in
// one word.
struct Slot {
    std::uintptr_t key;
    std::uint64_t word;
};
constexpr unsigned sizeBits = 23;
constexpr unsigned idShift = sizeBits + 1;
constexpr std::uint64_t sizeEnd = std::uint64_t{1} << sizeBits;
constexpr std::uint64_t idEnd = std::uint64_t{1} << (64U - idShift);

// A block of 8 MiB or more, or one past the 2^40th, whose size or identity
// does not fit in a word beside the other's.
struct Wide {
    std::uintptr_t key;
    std::size_t size;
    std::uint64_t id;
    bool aligned;
};

// An open-addressing table of a power of two slots, or of none.
template <class Entry> struct Table {
    Entry *slots;
    std::size_t size;
    std::size_t held;
};

// Where a key's probing starts: the address's bits, past those that
// alignment fixes, multiplied and folded, so that blocks far apart, as large
// ones are, spread as near ones do. The multiplier is the golden ratio's
// fraction in as many bits as a size has.
constexpr auto golden =
    static_cast<std::size_t>(0x9E3779B97F4A7C15ULL >> (64U - (sizeof(std::size_t) * 8U)));
template <class Entry> std::size_t home(const Table<Entry> &table, std::uintptr_t key)
{
    std::size_t mixed = static_cast<std::size_t>(key >> 4U) * golden;
    return (mixed ^ (mixed >> (sizeof mixed * 4))) & (table.size - 1);
}

// The slot that holds the key, or the empty one where its probing ends.
template <class Entry> std::size_t probe(const Table<Entry> &table, std::uintptr_t key)
{
    std::size_t slot = home(table, key);
    while (table.slots[slot].key != key && table.slots[slot].key != 0) {
        slot = (slot + 1) & (table.size - 1);
    }
    return slot;
}

template <class Entry> void put(Table<Entry> &table, const Entry &entry)
{
    table.slots[probe(table, entry.key)] = entry;
    ++table.held;
}

// Empties a slot, and moves up each later entry of its run that could have
// been placed there, so that probing still finds it.
template <class Entry> void erase(Table<Entry> &table, std::size_t slot)
{
    const std::size_t mask = table.size - 1;
    for (std::size_t next = (slot + 1) & mask; table.slots[next].key != 0;
         next = (next + 1) & mask) {
        const std::size_t wanted = home(table, table.slots[next].key);
        const bool between =
            slot <= next ? slot < wanted && wanted <= next : slot < wanted || wanted <= next;
        if (!between) {
            table.slots[slot] = table.slots[next];
            slot = next;
        }
    }
    table.slots[slot] = Entry{};
    --table.held;
}

template <class Entry> Entry *storage(std::size_t size)
{
    return static_cast<Entry *>(std::calloc(size, sizeof(Entry)));
}

// The slots: a static table first; then one from malloc, grown when 3/4
// full. Where malloc has no room to grow it, it fills up to 7/8, and then
// further tables hold the blocks that it has no room for. All are given
// back when no block is held.
constexpr std::size_t firstSlots = 4096;
constexpr std::size_t fewestSlots = 256;
constexpr std::size_t mostTables = 32;
std::array<Slot, firstSlots> firstSlotsHeld{};
std::array<Table<Slot>, mostTables> tables{{{firstSlotsHeld.data(), firstSlots, 0}}};
std::size_t tableCount = 1;
std::size_t slotsMade = firstSlots;
std::size_t growAt = firstSlots / 4 * 3;
// The blocks that the first table takes at once, while it is the only one.
std::size_t fastUntil = firstSlots / 4 * 3;
// The wide blocks: a static table first, as for the others.
constexpr std::size_t firstWide = 64;
std::array<Wide, firstWide> firstWideHeld{};
Table<Wide> wide{firstWideHeld.data(), firstWide, 0};

// The blocks held in all the tables but the wide one.
std::size_t heldAll()
{
    std::size_t held = 0;
    for (std::size_t table = 0; table < tableCount; ++table) {
        held += tables[table].held;
    }
    return held;
}

bool full(const Table<Slot> &table)
{
    return (table.held + 1) * 8 > table.size * 7;
}

// Whether a new table of `slots` keeps the tables at most 4/5 of what the
// blocks held (two slots each, the least a block costs malloc) and the
// storage left cost: so that a program holds at least 5/9 as many blocks.
enum class Others { kept, givenBack };
bool affordable(std::size_t slots, Others others)
{
    const std::size_t freed = others == Others::givenBack ? slotsMade : 0;
    const std::uint64_t budget = std::uint64_t{heldAll()} * 8 + std::uint64_t{freed} * 4;
    const std::uint64_t kept = std::uint64_t{slotsMade - freed} * 5;
    return budget >= kept && std::uint64_t{slots} * 5 <= budget - kept;
}

void giveBack(Table<Slot> &table)
{
    if (table.slots != firstSlotsHeld.data()) {
        std::free(table.slots);
    }
}

// Moves every block into one table, of the fewest slots that one more
// block leaves less than 3/4 full, where that is affordable and malloc has
// the storage.
bool rebuild()
{
    const std::size_t held = heldAll();
    std::size_t size = firstSlots;
    while (size / 4 * 3 < held + 1) {
        size *= 2;
    }
    if (!affordable(size, Others::givenBack)) {
        return false;
    }
    Table<Slot> into{storage<Slot>(size), size, 0};
    if (into.slots == nullptr) {
        return false;
    }
    for (std::size_t table = 0; table < tableCount; ++table) {
        Table<Slot> &from = tables[table];
        for (std::size_t slot = 0; slot < from.size; ++slot) {
            if (from.slots[slot].key != 0) {
                put(into, from.slots[slot]);
            }
        }
        if (from.slots == firstSlotsHeld.data()) {
            firstSlotsHeld.fill(Slot{});
        }
        giveBack(from);
    }
    tables[0] = into;
    tableCount = 1;
    slotsMade = size;
    growAt = size / 4 * 3;
    fastUntil = growAt;
    return true;
}

// A further table, of as many slots as is affordable, or fewer where malloc
// has no storage for that many.
bool addTable()
{
    if (tableCount == mostTables) {
        return false;
    }
    std::size_t size = fewestSlots;
    while (affordable(size * 2, Others::kept)) {
        size *= 2;
    }
    if (!affordable(size, Others::kept)) {
        return false;
    }
    for (; size >= fewestSlots; size /= 2) {
        Slot *slots = storage<Slot>(size);
        if (slots != nullptr) {
            tables[tableCount++] = Table<Slot>{slots, size, 0};
            slotsMade += size;
            return true;
        }
    }
    return false;
}

bool keepWide(const Wide &entry)
{
    if ((wide.held + 1) * 2 > wide.size) {
        const std::size_t size = wide.size * 2;
        Table<Wide> grown{storage<Wide>(size), size, 0};
        if (grown.slots == nullptr) {
            return false;
        }
        for (std::size_t slot = 0; slot < wide.size; ++slot) {
            if (wide.slots[slot].key != 0) {
                put(grown, wide.slots[slot]);
            }
        }
        if (wide.slots == firstWideHeld.data()) {
            firstWideHeld.fill(Wide{});
        } else {
            std::free(wide.slots);
        }
        wide = grown;
    }
    put(wide, entry);
    return true;
}

// While the first table is the only one, it takes blocks at once up to the
// next try to grow, or up to 7/8 full where that failed.
void takeAtOnce()
{
    fastUntil = tableCount == 1 ? std::min(growAt, tables[0].size / 8 * 7) : 0;
}

// Room for one more block: a larger table in place of all, or one with
// room, or a further table; none where there is no storage for one. Not
// inlined, as emptied() is not, to keep the operators' common path short.
[[gnu::noinline]] Table<Slot> *roomForOne()
{
    const std::size_t held = heldAll();
    if (held >= growAt && !rebuild()) {
        // Storage is short: tried again once the blocks held are 1/16 more.
        growAt = held + held / 16 + 1;
    }
    std::size_t table = 0;
    while (table < tableCount && full(tables[table])) {
        ++table;
    }
    if (table == tableCount && !addTable()) {
        return nullptr;
    }
    takeAtOnce();
    return &tables[table];
}

// Gives back a table that no block is held in, but the first, and all of
// them when none holds a block.
[[gnu::noinline]] void emptied(std::size_t table)
{
    if (heldAll() == 0) {
        for (std::size_t each = 0; each < tableCount; ++each) {
            giveBack(tables[each]);
        }
        tables[0] = Table<Slot>{firstSlotsHeld.data(), firstSlots, 0};
        tableCount = 1;
        slotsMade = firstSlots;
        growAt = firstSlots / 4 * 3;
        fastUntil = growAt;
    } else if (table != 0) {
        giveBack(tables[table]);
        slotsMade -= tables[table].size;
        std::copy(tables.begin() + static_cast<std::ptrdiff_t>(table) + 1,
                  tables.begin() + static_cast<std::ptrdiff_t>(tableCount),
                  tables.begin() + static_cast<std::ptrdiff_t>(table));
        --tableCount;
        takeAtOnce();
    }
}

// Keeps a block handed out; false where there is no storage to keep it in.
bool keepBlock(const void *block, const Kept &kept)
{
    const std::uintptr_t key = keyOf(block);
    if (kept.size >= sizeEnd || kept.id >= idEnd) {
        return keepWide(Wide{key, kept.size, kept.id, kept.aligned});
    }
    Table<Slot> *into = tables.data();
    if (into->held >= fastUntil) {
        into = roomForOne();
        if (into == nullptr) {
            return false;
        }
    }
    put(*into, Slot{key, kept.id << idShift | std::uint64_t{kept.aligned ? 1U : 0U} << sizeBits |
                             std::uint64_t{kept.size}});
    return true;
}

// Forgets a block given back and says what was kept of it; false where it
// was not kept.
bool forgetBlock(const void *block, Kept &kept)
{
    const std::uintptr_t key = keyOf(block);
    for (std::size_t table = 0; table < tableCount; ++table) {
        Table<Slot> &in = tables[table];
        const std::size_t slot = probe(in, key);
        if (in.slots[slot].key == 0) {
            continue;
        }
        const std::uint64_t word = in.slots[slot].word;
        kept = Kept{static_cast<std::size_t>(word & (sizeEnd - 1)), ((word >> sizeBits) & 1U) != 0,
                    word >> idShift};
        erase(in, slot);
        if (in.held == 0) {
            emptied(table);
        }
        return true;
    }
    const std::size_t slot = probe(wide, key);
    if (wide.slots[slot].key == 0) {
        return false;
    }
    const Wide &entry = wide.slots[slot];
    kept = Kept{entry.size, entry.aligned, entry.id};
    erase(wide, slot);
    if (wide.held == 0 && wide.slots != firstWideHeld.data()) {
        std::free(wide.slots);
        wide = Table<Wide>{firstWideHeld.data(), firstWide, 0};
    }
    return true;
}

} // namespace

} // namespace explain

#endif
