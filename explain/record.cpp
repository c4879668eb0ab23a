/*
 * Gathers the blocks a window saw, writes them as a line of counts with a line per statement below
 * it, and reads the line of counts back. `add` and `merge` fill a Window of fixed arrays: the
 * counts take in every block, while the lists and groups stop at their limits, so what is past
 * them survives only as a number. `format` and `formatBlocks` append through Text into the
 * caller's buffer, which cuts what does not fit. `parse` splits the line that `format` writes, so
 * the label's width, the order of the fields and the signs of the blocks must change in both
 * together.
 */
#include "record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace heap {

namespace {

// `seen` is how many blocks came before this one, and so its place in the list. The caller keeps
// that count, and must go on counting once the list is full, as the text works out "and N more"
// from it.
void list(std::array<Listed, listed> &blocks, std::uint64_t seen, const Listed &block)
{
    if (seen < listed) {
        blocks.at(static_cast<std::size_t>(seen)) = block;
    }
}

// The group of a statement, made where there is room, or null.
Group *groupOf(Window &window, Origin statement)
{
    // Groups stand in the order in which their statements first came, which is the order of the
    // lines under the counts. Statement 0, code that is not known, gets a group like another.
    for (std::size_t i = 0; i < window.groupCount; ++i) {
        if (window.groups.at(i).statement == statement) {
            return &window.groups.at(i);
        }
    }
    if (window.groupCount == groupsListed) {
        return nullptr;
    }
    Group &made = window.groups.at(window.groupCount++);
    made = Group{};
    made.statement = statement;
    return &made;
}

// Notes an operation of the statement, once; past the listed ones, that
// there are more.
void addOrigin(Group &group, Origin origin)
{
    for (Origin &listedOrigin : group.origins) {
        if (listedOrigin == origin) {
            return;
        }
        // 0 marks an empty place, and places fill from the front, so the first empty one ends the
        // search. An origin of 0 equals an empty place and so adds nothing while one is left.
        if (listedOrigin == 0) {
            listedOrigin = origin;
            return;
        }
    }
    group.moreOrigins = true;
}

} // namespace

void add(Window &window, std::uint64_t bytes, bool freed, std::uint64_t from, const Asked &asked)
{
    const Listed block{bytes, from, freed};
    // Listed before the counts rise: allocations and frees so far, added, are this block's place.
    // After 3 allocated and 1 freed it goes to place 4, the fifth.
    list(window.blocks, window.counts[0] + window.counts[2], block);
    // The first of the two counts for this kind: 0 and 1 are blocks and bytes allocated, 2 and 3
    // are blocks and bytes freed.
    const std::size_t kind = freed ? 2 : 0;
    ++window.counts[kind];
    window.counts[kind + 1] += bytes;
    Group *group = groupOf(window, asked.statement);
    if (group == nullptr) {
        // With no room for its group the block is still in the counts and the window's own list;
        // only its statement is lost.
        ++window.ungrouped;
        return;
    }
    addOrigin(*group, asked.origin);
    list(group->blocks, group->seen++, block);
}

void merge(Window &window, const Window &later)
{
    // Taken before the counts are added below, as it says where the later blocks start. With 10
    // blocks here and 5 in `later`, two go to places 10 and 11, the counts reach 15, and the text
    // ends "and 3 more".
    const std::uint64_t seen = window.counts[0] + window.counts[2];
    for (std::size_t i = 0; i < listed && seen + i < listed; ++i) {
        // Where `later` saw fewer blocks than this copies, the rest are empty entries past the new
        // count, which the text does not reach and a later block overwrites.
        list(window.blocks, seen + i, later.blocks.at(i));
    }
    for (std::size_t i = 0; i < window.counts.size(); ++i) {
        window.counts.at(i) += later.counts.at(i);
    }
    for (std::size_t i = 0; i < later.groupCount; ++i) {
        const Group &from = later.groups.at(i);
        Group *group = groupOf(window, from.statement);
        if (group == nullptr) {
            // The whole group's blocks count as ungrouped, those past its list too, hence `seen`
            // and not the length of the list.
            window.ungrouped += from.seen;
            continue;
        }
        for (const Origin origin : from.origins) {
            if (origin != 0) {
                addOrigin(*group, origin);
            }
        }
        group->moreOrigins = group->moreOrigins || from.moreOrigins;
        for (std::size_t j = 0; j < std::min<std::uint64_t>(from.seen, listed); ++j) {
            list(group->blocks, group->seen + j, from.blocks.at(j));
        }
        // Raised only after the copying, which counts its places from the old value.
        group->seen += from.seen;
    }
    window.ungrouped += later.ungrouped;
}

namespace {

// Starts at 1 because 0 is written with one digit.
int digitsOf(std::uint64_t value)
{
    int count = 1;
    while (value >= 10) {
        value /= 10;
        ++count;
    }
    return count;
}

// How long a group's list is, as Text::addBlocks writes it.
int blocksLength(const Group &group, const Window &window)
{
    // Must match `addBlocks` character for character, or the column of statements goes crooked.
    // "+24 -8@2" is 3, then 3 with the space before it, then 2 for "@2": 8 in all.
    int length = 0;
    for (std::size_t i = 0; i < std::min<std::uint64_t>(group.seen, listed); ++i) {
        const Listed &block = group.blocks.at(i);
        length += (i == 0 ? 1 : 2) + digitsOf(block.bytes);
        if (block.freed && block.from != 0 && block.from != window.number) {
            length += 1 + digitsOf(block.from);
        }
    }
    if (group.seen > listed) {
        // The 10 are " and " and " more", five characters each.
        length += 10 + digitsOf(group.seen - listed);
    }
    return length;
}

// Appends printf's form of the values to text, at `length`, within its room.
class Text {
public:
    explicit Text(char (&text)[annotationRoom]) : text_(text) {}

    template <typename... Values> void add(const char *form, Values... values)
    {
        const int written = std::snprintf(text_ + length_, sizeof text_ - length_, form, values...);
        if (written > 0) {
            // snprintf returns the length the whole text needed, even when it was cut, so the
            // length is held to the last byte, where the closing NUL stands. A negative result, an
            // error, leaves the length as it was.
            length_ = std::min(length_ + static_cast<std::size_t>(written), sizeof text_ - 1);
        }
    }

    // Without printf, for what every line of blocks repeats: text, at most
    // `most` bytes of it; a number; spaces.
    void put(const char *text, std::size_t most = sizeof text_)
    {
        // The test on `length_ + 1` keeps one byte free for the NUL written after the loop.
        for (std::size_t i = 0; i < most && text[i] != '\0' && length_ + 1 < sizeof text_; ++i) {
            text_[length_++] = text[i];
        }
        text_[length_] = '\0';
    }
    void put(std::uint64_t value)
    {
        // Room for the 20 digits of the largest 64-bit number and a NUL. The digits come last
        // first, so they are filled in from the end.
        char digits[24];
        char *first = digits + sizeof digits;
        *--first = '\0';
        do {
            *--first = static_cast<char>('0' + (value % 10));
            value /= 10;
        } while (value != 0);
        put(first);
    }
    void pad(int count)
    {
        for (int i = 0; i < count && length_ + 1 < sizeof text_; ++i) {
            text_[length_++] = ' ';
        }
        text_[length_] = '\0';
    }

    // The blocks: +N allocated, -N freed, -N@L freed that was allocated
    // under line L; past the listed ones, how many more.
    void addBlocks(const std::array<Listed, listed> &blocks, std::uint64_t seen,
                   const Window &window, const char *before)
    {
        const std::uint64_t number = window.number;
        // A free of a block from this same window, or of one with `from` 0, is written without
        // "@".
        for (std::size_t i = 0; i < std::min<std::uint64_t>(seen, listed); ++i) {
            const Listed &block = blocks.at(i);
            put(i == 0 ? before : " ");
            put(block.freed ? "-" : "+");
            put(block.bytes);
            if (block.freed && block.from != 0 && block.from != number) {
                put("@");
                put(block.from);
            }
        }
        if (seen > listed) {
            put(" and ");
            put(seen - listed);
            put(" more");
        }
    }

    void addBlocks(const Window &window, const char *before)
    {
        addBlocks(window.blocks, window.counts[0] + window.counts[2], window, before);
    }

    // A line for each statement: its blocks, in a column as wide as the
    // widest (up to a point), then the statement and its operations.
    void addGroups(const Window &window, const Names &names)
    {
        // A limit on the padding and not on the list: a longer list is written whole and pushes
        // its own statement to the right.
        constexpr int widest = 24;
        int width = 0;
        for (std::size_t i = 0; i < window.groupCount; ++i) {
            const Group &group = window.groups.at(i);
            if (group.statement != 0 && names.of != nullptr) {
                width = std::max(width, std::min(widest, blocksLength(group, window)));
            }
        }
        // A width of 0 means that there are no names or that no group has a known statement; then
        // nothing is written here, not even the line for ungrouped blocks.
        for (std::size_t i = 0; i < window.groupCount && width > 0; ++i) {
            const Group &group = window.groups.at(i);
            if (group.statement == 0) {
                continue;
            }
            pad(static_cast<int>(labelWidth));
            addBlocks(group.blocks, group.seen, window, "");
            // Two spaces after the widest list, more after shorter ones: with a width of 8, a list
            // of 3 gets 7. For a list past the limit the difference is negative and counts as 0.
            pad(std::max(0, width - blocksLength(group, window)) + 2);
            const char *statement = names.of(names.context, group.statement).statement;
            put(statement, nameRoom);
            // No space before the first operation where the statement's name is empty, so that the
            // column still starts in line.
            const char *between = *statement == '\0' ? "" : " ";
            for (const Origin origin : group.origins) {
                if (origin != 0) {
                    put(between);
                    put(names.of(names.context, origin).operation, nameRoom);
                    between = ", ";
                }
            }
            put(group.moreOrigins ? ", and more\n" : "\n");
        }
        if (window.ungrouped > 0 && width > 0) {
            add("%*sand %llu more blocks from other statements\n", static_cast<int>(labelWidth), "",
                static_cast<unsigned long long>(window.ungrouped));
        }
    }

    [[nodiscard]] std::size_t length() const { return length_; }

private:
    char (&text_)[annotationRoom];
    std::size_t length_ = 0;
};

} // namespace

// Three columns for blocks and five for bytes; "1 block " keeps them. Then
// the blocks.
std::size_t format(char (&text)[annotationRoom], bool atExit, const Window &window,
                   const Names &names)
{
    using ull = unsigned long long;
    char label[32];
    if (atExit) {
        std::snprintf(label, sizeof label, "%s", exitLabel);
    } else {
        const int length = std::snprintf(label, sizeof label, "%s%llu]", lineLabel,
                                         static_cast<ull>(window.number));
        // At least one space follows the label. "[heap 3]" gets two, up to the width of 10; "[heap
        // 99]" gets one; "[heap 100]" fills the width by itself and its text starts one column
        // later.
        std::snprintf(label + length, sizeof label - static_cast<std::size_t>(length), "%*s",
                      std::max(1, static_cast<int>(labelWidth) - length), "");
    }
    Text out(text);
    // Compares all four counts, so a window whose only block has 0 bytes is not "untouched".
    if (window.counts == Counts{}) {
        out.add("%suntouched\n", label);
        return out.length();
    }
    std::array<const char *, 4> plural{};
    for (std::size_t i = 0; i < plural.size(); ++i) {
        plural.at(i) = window.counts.at(i) == 1 ? " " : "s";
    }
    out.add("%sallocated %3llu block%s %5llu byte%s   freed %3llu block%s %5llu byte%s  ", label,
            static_cast<ull>(window.counts[0]), plural[0], static_cast<ull>(window.counts[1]),
            plural[1], static_cast<ull>(window.counts[2]), plural[2],
            static_cast<ull>(window.counts[3]), plural[3]);
    out.addBlocks(window, " ");
    out.add("%s", "\n");
    out.addGroups(window, names);
    return out.length();
}

std::size_t formatBlocks(char (&text)[annotationRoom], const Window &window)
{
    Text out(text);
    // With no blocks nothing is appended, and the buffer would otherwise keep what it held before.
    text[0] = '\0';
    out.addBlocks(window, "");
    return out.length();
}

namespace {

bool startsWith(const std::string &text, const char *start)
{
    return text.compare(0, std::strlen(start), start) == 0;
}

// The blocks of a list, +N, -N and -N@L, then perhaps "and K more".
bool readList(std::istringstream &words, Annotation &annotation)
{
    Window &window = annotation.window;
    std::string word;
    std::size_t count = 0;
    while (words >> word) {
        if (word == "and") {
            std::string more;
            std::uint64_t ignored = 0;
            // The number must be readable but is not kept, as the counts already hold the total.
            // Anything after "more" makes the list unreadable.
            return words >> word >> more && readNumber(word, ignored) && more == "more" &&
                   !(words >> more);
        }
        const std::size_t at = word.find('@');
        Listed block;
        block.freed = word[0] == '-';
        // A free without "@" is of a block from this window, so its number stands unless one is
        // read below.
        block.from = window.number;
        // For "-8@2" the "@" is at 2, so the size is the one character "8" and the window is 2. An
        // "@" on an allocation is refused, and so is a block past the twelve that the text lists.
        if ((word[0] != '+' && word[0] != '-') || count == listed ||
            !readNumber(word.substr(1, at == std::string::npos ? std::string::npos : at - 1),
                        block.bytes) ||
            (at != std::string::npos &&
             (!block.freed || !readNumber(word.substr(at + 1), block.from)))) {
            return false;
        }
        window.blocks.at(count++) = block;
    }
    return true;
}

} // namespace

bool parse(const std::string &line, std::uint64_t number, Annotation &annotation)
{
    annotation = Annotation{};
    annotation.window.number = number;
    std::string text = line;
    if (!text.empty() && text.back() == '\r') {
        text.pop_back();
    }
    annotation.atExit = startsWith(text, exitLabel);
    if (annotation.atExit) {
        // The exit label is exactly `labelWidth` long, as the width is taken from it.
        text.erase(0, labelWidth);
    } else {
        // "[heap N]", then spaces to the width, or one past it.
        const std::size_t start = sizeof lineLabel - 1;
        const std::size_t end = text.find(']');
        std::uint64_t named = 0;
        if (!startsWith(text, lineLabel) || end == std::string::npos ||
            !readNumber(text.substr(start, end - start), named)) {
            return false;
        }
        // The place where `format` starts the words: 10 for "[heap 3]", whose bracket is at 7, and
        // 11 for "[heap 100]", whose bracket is at 9. Words that start elsewhere make it no
        // annotation.
        const std::size_t words = std::max(end + 2, labelWidth);
        if (text.size() < words || text.find_first_not_of(' ', end + 1) != words) {
            return false;
        }
        text.erase(0, words);
        if (number == 0) {
            annotation.window.number = named;
        } else if (named != number) {
            // A label naming another line is still an annotation, so the result is true, with the
            // label put back into `words` to show which line it named.
            annotation.words = "[heap " + std::to_string(named) + "] " + text;
            return true;
        }
    }
    if (text == "untouched") {
        return true;
    }
    std::istringstream words(text);
    // The counts' line splits at spaces into ten words, numbers at 1, 3, 6 and 8, and the blocks
    // follow. On a shorter line the words left over stay empty and the reading fails.
    std::array<std::string, 10> field;
    for (std::string &word : field) {
        words >> word;
    }
    Counts &counts = annotation.window.counts;
    const bool read = field[0] == "allocated" && readNumber(field[1], counts[0]) &&
                      readNumber(field[3], counts[1]) && field[5] == "freed" &&
                      readNumber(field[6], counts[2]) && readNumber(field[8], counts[3]) &&
                      readList(words, annotation);
    if (!read) {
        // Reading may have stopped halfway, with some counts or blocks already stored, so the
        // window is emptied before the text is handed on as words.
        annotation.window = Window{};
        annotation.window.number = number;
        annotation.words = text;
    }
    return true;
}

bool readNumber(const std::string &word, std::uint64_t &value)
{
    // Nineteen digits always fit in 64 bits, so stoull cannot throw here. `value` is left alone on
    // failure.
    if (word.empty() || word.size() > 19 ||
        word.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    value = std::stoull(word);
    return true;
}

} // namespace heap
