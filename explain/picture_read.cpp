// Reads the record into rows and lives of blocks, as a stream: what it
// keeps is the rows drawn, the groups of blocks of one life, and a table
// of the blocks in use, which a free looks its block up in.
#include "picture.h"

#include <algorithm>
#include <deque>
#include <map>
#include <stdexcept>
#include <utility>

namespace picture {

namespace {

// Keeps the list sorted with each origin once, so a group's list grows with the distinct
// statements and not with its blocks. An origin of 0 sorts to the front, which is where byWords
// looks for it.
void addOrigin(Origins &origins, heap::Origin origin)
{
    const auto at = std::lower_bound(origins.begin(), origins.end(), origin);
    if (at == origins.end() || *at != origin) {
        origins.insert(at, origin);
    }
}

} // namespace

// The group's `to` must be set before the call, since it decides whether the member's freeing
// origin counts; groupOf sees to that.
void Group::add(const Member &member)
{
    addOrigin(allocatedBy, member.allocatedBy);
    if (to != stillInUse) {
        addOrigin(freedBy, member.freedBy);
    }
    ++count;
    bytes += member.size;
    firstId = std::min(firstId, member.id);
    firstAllocated = std::min(firstAllocated, member.allocated);
    lastFreed = std::max(lastFreed, member.freed);
    // The members are either all here or all gone: the block that takes the count past keptMost
    // drops the whole list, and later ones change only the totals.
    if (count <= keptMost) {
        members.push_back(member);
    } else if (!members.empty()) {
        members.clear();
        members.shrink_to_fit();
    }
}

void Group::add(const Group &other)
{
    for (const heap::Origin origin : other.allocatedBy) {
        addOrigin(allocatedBy, origin);
    }
    for (const heap::Origin origin : other.freedBy) {
        addOrigin(freedBy, origin);
    }
    count += other.count;
    bytes += other.bytes;
    firstId = std::min(firstId, other.firstId);
    firstAllocated = std::min(firstAllocated, other.firstAllocated);
    lastFreed = std::max(lastFreed, other.lastFreed);
    // A group that has dropped its members has a count past keptMost, so the sum is past it too;
    // within the limit both lists are therefore complete. The joined list may be out of ID order
    // until byFirstBlock sorts it.
    if (count <= keptMost) {
        members.insert(members.end(), other.members.begin(), other.members.end());
    } else {
        members.clear();
        members.shrink_to_fit();
    }
}

namespace {

using Key = std::pair<std::size_t, std::size_t>;
using Groups = std::map<Key, Group>;

// Finds or makes the group of a key and writes the key into it, so that a new group knows its rows
// before anything is added. References to other groups stay good, as a map does not move its
// entries.
Group &groupOf(Groups &groups, std::size_t from, std::size_t to)
{
    Group &group = groups[{from, to}];
    group.from = from;
    group.to = to;
    return group;
}

// Moves the groups out of the map, which is left with emptied entries; the callers do not use it
// again.
std::vector<Group> byFirstBlock(Groups &groups)
{
    std::vector<Group> sorted;
    sorted.reserve(groups.size());
    for (auto &entry : groups) {
        std::vector<Member> &members = entry.second.members;
        std::sort(members.begin(), members.end(),
                  [](const Member &a, const Member &b) { return a.id < b.id; });
        sorted.push_back(std::move(entry.second));
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const Group &a, const Group &b) { return a.firstId < b.firstId; });
    return sorted;
}

// Adds the row that follows `into` to it.
void absorb(Row &into, const Row &next)
{
    const std::uint64_t seen = into.window.counts[0] + into.window.counts[2];
    const std::uint64_t more = next.window.counts[0] + next.window.counts[2];
    // Only the first heap::listed steps of a row have a place in `blocks`. Were that 5, with 3
    // seen and 4 more, the next row's entries 0 and 1 would go to places 3 and 4 and its other two
    // would only be counted.
    for (std::uint64_t i = 0; i < more && seen + i < heap::listed; ++i) {
        into.window.blocks.at(static_cast<std::size_t>(seen + i)) =
            next.window.blocks.at(static_cast<std::size_t>(i));
    }
    for (std::size_t k = 0; k < into.window.counts.size(); ++k) {
        into.window.counts.at(k) += next.window.counts.at(k);
    }
    // `firstStep` stays as it is, because the next row's steps follow on directly; the bytes in
    // use are those at the end of the later row.
    into.last = next.last;
    into.steps += next.steps;
    into.inUse = next.inUse;
    into.most = std::max(into.most, next.most);
}

// A block in use: its size, the window it was allocated in, and that step;
// window 0 once it is freed, until the table is made smaller.
struct Live {
    std::uint64_t id = 0;
    std::uint64_t size = 0;
    std::uint64_t window = 0;
    std::uint64_t allocated = 0;
    heap::Origin origin = 0;
};

// The blocks in use, in the order of their IDs, which the annotator gives
// in the order allocated: a free finds its block by halving.
class LiveBlocks {
public:
    [[nodiscard]] std::uint64_t lastId() const { return lastId_; }

    // The search in take needs rising IDs, which Reading::allocated checks first. The last ID is
    // kept apart from the blocks, so that it still holds once they are all freed.
    void add(const Live &block)
    {
        lastId_ = block.id;
        blocks_.push_back(block);
    }

    // Gives the block's details and marks it freed; on false, `block` is left untouched. An entry
    // freed in the middle keeps its ID and place so that the halving still works, and its window
    // of 0 makes a second free of it fail.
    bool take(std::uint64_t id, Live &block)
    {
        const auto at = std::lower_bound(blocks_.begin(), blocks_.end(), id,
                                         [](const Live &b, std::uint64_t i) { return b.id < i; });
        if (at == blocks_.end() || at->id != id || at->window == 0) {
            return false;
        }
        block = *at;
        at->window = 0;
        ++freed_;
        while (!blocks_.empty() && blocks_.front().window == 0) {
            blocks_.pop_front();
            --freed_;
        }
        while (!blocks_.empty() && blocks_.back().window == 0) {
            blocks_.pop_back();
            --freed_;
        }
        // Once most are freed, they go, which each free pays for once.
        if (freed_ > blocks_.size() / 2) {
            // `freed_` counts the freed entries still in the table. With 7 entries, 3 freed ones
            // may stay, as 7 / 2 is 3; the fourth has them all removed.
            blocks_.erase(std::remove_if(blocks_.begin(), blocks_.end(),
                                         [](const Live &b) { return b.window == 0; }),
                          blocks_.end());
            freed_ = 0;
        }
        return true;
    }

    [[nodiscard]] const std::deque<Live> &blocks() const { return blocks_; }

private:
    std::deque<Live> blocks_;
    std::size_t freed_ = 0;
    std::uint64_t lastId_ = 0;
};

// Turns the record's events into rows and groups. Until finish, the last of the heap's rows is
// that of the open window, and each step is added there. Blocks in use are remembered by window
// number and not by row, so folding rows together does not disturb them.
class Reading {
public:
    explicit Reading(Heap &heap) : heap_(heap) { heap_.rows.push_back(newRow()); }

    void origin(const std::string &statement, const std::string &operation)
    {
        // An origin's number is its place in this list counted from 1, so the order of the record
        // must be kept; 0 means that no code is known.
        heap_.places.push_back(Place{statement, operation});
    }

    void allocated(std::uint64_t id, std::uint64_t size, heap::Origin origin)
    {
        heap_.named = heap_.named || origin != 0;
        // The IDs must rise strictly. As the last ID starts at 0, a block 0 is refused as well.
        if (id <= live_.lastId()) {
            fault("block " + std::to_string(id) + " is allocated after block " +
                  std::to_string(live_.lastId()));
        }
        Row &row = heap_.rows.back();
        heap::add(row.window, size, false, window_);
        live_.add(Live{id, size, window_, step(row), origin});
        inUse_ += size;
        row.inUse = inUse_;
        // Only an allocation can raise the peak, so freed leaves it alone.
        row.most = std::max(row.most, inUse_);
    }

    void freed(std::uint64_t id, heap::Origin origin)
    {
        heap_.named = heap_.named || origin != 0;
        Live block;
        if (!live_.take(id, block)) {
            fault("block " + std::to_string(id) + " is freed, which is not in use");
        }
        Row &row = heap_.rows.back();
        heap::add(row.window, block.size, true, block.window);
        const std::size_t from = rowOf(block.window);
        const std::size_t to = heap_.rows.size() - 1;
        groupOf(groups_, from, to)
            .add(Member{id, block.size, block.allocated, step(row), block.origin, origin});
        // Notes each row once, so that foldIntoRest can look up the groups that end in the open
        // row without going through the whole map.
        if (std::find(pendingFroms_.begin(), pendingFroms_.end(), from) == pendingFroms_.end()) {
            pendingFroms_.push_back(from);
        }
        inUse_ -= block.size;
        row.inUse = inUse_;
    }

    // Line `window_` began: the window under it ends.
    void lineBegan()
    {
        const std::uint64_t line = window_;
        heap_.lines = line;
        if (line <= linesApart) {
            heap_.rows.back().first = line;
            heap_.rows.back().last = line;
            // Lines up to linesApart each keep a row, and a new one is opened after it. Past them
            // the open row is folded into the rest and its place used again, so there are at most
            // linesApart + 1 rows however long the record is.
            heap_.rows.push_back(Row{});
        } else {
            foldIntoRest();
        }
        // The number must go up before newRow is called, which reads it for the new row's window.
        ++window_;
        heap_.rows.back() = newRow();
        pendingFroms_.clear();
    }

    void lineText(const std::string &text)
    {
        // The text belongs to the line that began last, whose window has already closed. For lines
        // past linesApart it is dropped, though a second text is still a fault.
        const std::uint64_t line = window_ - 1;
        if (line == 0) {
            fault("a line's text comes before any line began");
        }
        if (line == textLine_) {
            fault("a second text of line " + std::to_string(line));
        }
        textLine_ = line;
        if (line <= linesApart) {
            heap_.rows.at(static_cast<std::size_t>(line - 1)).text = text;
        }
    }

    // To be called once, after the last event: it closes the open row, puts the blocks never freed
    // into groups that end at stillInUse, and empties the group map into the heap. Entries of
    // window 0 were already grouped when they were freed.
    void finish(bool exited)
    {
        heap_.exited = exited;
        heap_.rows.back().first = window_;
        heap_.rows.back().last = window_;
        heap_.rows.back().kind = exited ? Row::Kind::exit : Row::Kind::end;
        for (const Live &block : live_.blocks()) {
            if (block.window != 0) {
                groupOf(groups_, rowOf(block.window), stillInUse)
                    .add(Member{block.id, block.size, block.allocated, 0, block.origin, 0});
            }
        }
        heap_.groups = byFirstBlock(groups_);
    }

    void setLine(std::uint64_t line) { recordLine_ = line; }

private:
    [[noreturn]] void fault(const std::string &what) const
    {
        throw std::runtime_error("line " + std::to_string(recordLine_) + ": " + what);
    }

    [[nodiscard]] Row newRow() const
    {
        Row row;
        row.window.number = window_;
        row.firstStep = steps_;
        row.inUse = inUse_;
        return row;
    }

    // Allocations and frees share one count, which runs on from row to row. A row whose firstStep
    // is 5 and which has 3 steps holds steps 5, 6 and 7.
    std::uint64_t step(Row &row)
    {
        ++row.steps;
        return steps_++;
    }

    // The row of a window: its own, the rest's for the lines past those
    // drawn apart, or the last, the one still open.
    [[nodiscard]] std::size_t rowOf(std::uint64_t window) const
    {
        // The open window has to be tested first. Were linesApart 3, window 5 while open would
        // have row 3, but the formula below gives row 2, its row only once it is folded.
        if (window == window_) {
            return heap_.rows.size() - 1;
        }
        return static_cast<std::size_t>(std::min(window, linesApart) - 1);
    }

    // The line that ended the open window is past those drawn apart: the
    // window joins the rest, and so do its blocks' lives.
    void foldIntoRest()
    {
        const std::size_t rest = static_cast<std::size_t>(linesApart) - 1;
        const std::size_t open = heap_.rows.size() - 1;
        // This must come before absorb, which takes the rest's last line from here.
        heap_.rows.back().last = window_;
        absorb(heap_.rows.at(rest), heap_.rows.back());
        for (const std::size_t from : pendingFroms_) {
            const auto at = groups_.find({from, open});
            if (at != groups_.end()) {
                // A block both allocated and freed in the open window has that row at both ends,
                // so both become the rest. Blocks still in use need no change here, as rowOf finds
                // the rest from their window number.
                groupOf(groups_, from == open ? rest : from, rest).add(at->second);
                groups_.erase(at);
            }
        }
        pendingFroms_.clear();
    }

    Heap &heap_;
    Groups groups_;
    LiveBlocks live_;
    std::vector<std::size_t> pendingFroms_; // the rows of blocks freed in the open window
    std::uint64_t window_ = 1;              // the open window
    std::uint64_t steps_ = 0;
    std::uint64_t inUse_ = 0;
    std::uint64_t textLine_ = 0;
    std::uint64_t recordLine_ = 0;
};

} // namespace

Heap read(std::istream &record)
{
    heap::record::Reader reader(record);
    Heap heap;
    Reading reading(heap);
    heap::record::Event event;
    bool exited = false;
    while (reader.next(event)) {
        // Set before the event is handled, so that a fault names the right line of the record.
        reading.setLine(reader.lineNumber());
        switch (event.kind) {
        case heap::record::Kind::origin:
            reading.origin(event.text, event.operation);
            break;
        case heap::record::Kind::allocated:
            reading.allocated(event.id, event.size, event.origin);
            break;
        case heap::record::Kind::freed:
            reading.freed(event.id, event.origin);
            break;
        case heap::record::Kind::line:
            reading.lineBegan();
            break;
        case heap::record::Kind::text:
            reading.lineText(event.text);
            break;
        case heap::record::Kind::exit:
            // This only sets a flag; reading goes on to the end of the record, and finish then
            // gives the last row its kind.
            exited = true;
            break;
        }
    }
    reading.finish(exited);
    return heap;
}

// Joins the rows from `first` up to the one before the last, which stays apart. With 6 rows and a
// `first` of 3, row 4 goes into row 3 and row 5 becomes row 4. With nothing between `first` and
// the last row it changes nothing, which layOut notices by the row count and stops.
void mergeRows(Heap &heap, std::size_t first)
{
    const std::size_t last = heap.rows.size() - 1;
    if (first + 1 >= last) {
        return;
    }
    for (std::size_t r = first + 1; r < last; ++r) {
        absorb(heap.rows.at(first), heap.rows.at(r));
    }
    heap.rows.erase(heap.rows.begin() + static_cast<std::ptrdiff_t>(first + 1),
                    heap.rows.begin() + static_cast<std::ptrdiff_t>(last));
    const auto moved = [&](std::size_t r) {
        // stillInUse is a mark and not a row, so it must pass through unchanged.
        if (r == stillInUse || r < first) {
            return r;
        }
        return r < last ? first : first + 1;
    };
    Groups merged;
    for (const Group &group : heap.groups) {
        // Groups whose rows are now the same at both ends fall together here, which is how merging
        // rows lowers the number of groups.
        groupOf(merged, moved(group.from), moved(group.to)).add(group);
    }
    heap.groups = byFirstBlock(merged);
}

} // namespace picture
