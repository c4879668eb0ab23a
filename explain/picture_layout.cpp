// Where each row and each column of bars stands.
#include "picture.h"

#include <algorithm>

namespace picture {

namespace {

long blocksWidth(long blocksLeft)
{
    return bytesLeft - 16 - blocksLeft;
}

std::size_t columnsAtMost(long blocksLeft)
{
    return static_cast<std::size_t>(blocksWidth(blocksLeft) / (narrowest + gap));
}

// The columns, one for each block of a group drawn one by one and one for
// each group drawn whole, left to right in the order allocated. The groups
// of the most blocks are drawn whole first, until the rest have room.
std::vector<Column> columnsOf(const Heap &heap, std::size_t room)
{
    std::vector<bool> whole(heap.groups.size(), false);
    std::uint64_t needed = 0;
    for (std::size_t g = 0; g < heap.groups.size(); ++g) {
        whole[g] = !heap.groups[g].kept();
        needed += whole[g] ? 1 : heap.groups[g].count;
    }
    while (needed > room) {
        std::size_t largest = heap.groups.size();
        for (std::size_t g = 0; g < heap.groups.size(); ++g) {
            if (!whole[g] && (largest == heap.groups.size() ||
                              heap.groups[g].count > heap.groups[largest].count)) {
                largest = g;
            }
        }
        if (largest == heap.groups.size()) {
            break;
        }
        whole[largest] = true;
        needed -= heap.groups[largest].count - 1;
    }
    std::vector<Column> columns;
    for (std::size_t g = 0; g < heap.groups.size(); ++g) {
        const Group &group = heap.groups[g];
        if (whole[g]) {
            columns.push_back(Column{&group, wholeGroup, group.firstId, group.bytes, 0, 0});
            continue;
        }
        for (std::size_t m = 0; m < group.members.size(); ++m) {
            const Member &member = group.members[m];
            columns.push_back(Column{&group, m, member.id, member.size, 0, 0});
        }
    }
    std::sort(columns.begin(), columns.end(),
              [](const Column &a, const Column &b) { return a.firstId < b.firstId; });
    return columns;
}

// Each column as wide as its share of all the bytes and no narrower than
// can be seen: those at the narrowest take their room first, the others
// share the rest by size, and a few rounds settle which are which.
void setWidths(std::vector<Column> &columns, long blocksLeft)
{
    const long room = blocksWidth(blocksLeft) - (gap * static_cast<long>(columns.size()));
    for (Column &column : columns) {
        column.width = narrowest;
    }
    for (int round = 0; round < 4; ++round) {
        long left = room;
        std::uint64_t shared = 0;
        for (const Column &column : columns) {
            if (round > 0 && column.width == narrowest) {
                left -= narrowest;
            } else {
                shared += column.bytes;
            }
        }
        for (Column &column : columns) {
            if (shared > 0 && left > 0 && (round == 0 || column.width > narrowest)) {
                const auto share = static_cast<long>(
                    scaled(column.bytes, static_cast<std::uint64_t>(left), shared));
                column.width = std::max(narrowest, share);
            }
        }
    }
    long x = blocksLeft;
    for (Column &column : columns) {
        column.left = x;
        x += column.width + gap;
    }
}

} // namespace

Layout layOut(Heap &heap)
{
    Layout layout;
    std::size_t characters = fewestCharacters;
    for (const Row &row : heap.rows) {
        const bool line = row.kind == Row::Kind::lines && row.first == row.last;
        characters = std::max(characters, characterCount(line ? shownLine(row) : rowWords(row)));
    }
    layout.lineCharacters = std::min(characters, mostCharacters);
    layout.blocksLeft = lineLeft + (characterWidth * static_cast<long>(layout.lineCharacters)) + 12;
    const std::size_t room = columnsAtMost(layout.blocksLeft);
    // Even one bar for each life of blocks may not fit: then the last line
    // rows become one, until they do.
    while (heap.groups.size() > room && heap.rows.size() > 2) {
        const std::size_t before = heap.rows.size();
        mergeRows(heap, before - 3);
        if (heap.rows.size() == before) {
            break;
        }
    }
    layout.columns = columnsOf(heap, room);
    setWidths(layout.columns, layout.blocksLeft);
    for (const Column &column : layout.columns) {
        layout.aggregates = layout.aggregates || column.member == wholeGroup;
    }

    colourColumns(heap, layout);
    layout.legendLines = legendLines(layout.aggregates);
    layout.keyTop = legendTop + (legendLine * static_cast<long>(layout.legendLines)) + 4;
    // The key stands a little apart from the columns' heads.
    layout.firstRow = layout.keyTop + (keyLine * static_cast<long>(layout.key.size())) + 18 +
                      (layout.key.empty() ? 0 : 6);
    long y = layout.firstRow;
    for (const Row &row : heap.rows) {
        // A row with steps has room above its line for their list.
        const auto shown = static_cast<long>(std::min<std::uint64_t>(row.steps, heap::listed));
        const long height = row.steps == 0 ? 18 : std::max(32L, 10 * (shown + 1));
        layout.top.push_back(y);
        layout.height.push_back(height);
        y += height;
        layout.peak = std::max({layout.peak, row.most, row.inUse});
    }
    layout.bottom = y;
    return layout;
}

long stepY(const Layout &layout, std::size_t r, const Row &row, std::uint64_t step)
{
    const long inner = layout.height.at(r) - 4;
    const auto k = static_cast<long>(
        scaled(step - row.firstStep + 1, static_cast<std::uint64_t>(inner), row.steps + 1));
    return layout.top.at(r) + 2 + k;
}

} // namespace picture
