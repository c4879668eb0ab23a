// The SVG of a laid-out heap. Its coordinates are whole pixels and it
// depends on the record alone, so a run gives the same bytes wherever it
// is drawn. Each kind of element has a class, for the tests to read it by.
#include "picture.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace picture {

namespace {

using Attributes = std::initializer_list<std::pair<const char *, std::string>>;

// One element: <NAME ATTRIBUTES>TEXT</NAME>, or <NAME ATTRIBUTES/> without
// text; TEXT is markup already.
std::string element(const char *name, Attributes attributes, const std::string &text = {})
{
    // Attribute values go in just as they are, so a caller must pass text that needs no escaping.
    // Here they are literals, pixel numbers and the layout's colours.
    std::string xml = std::string("<") + name;
    for (const auto &attribute : attributes) {
        xml += std::string(" ") + attribute.first + "=\"" + attribute.second + '"';
    }
    // The short form keeps shapes without a title compact: a rect with only x="0" becomes <rect
    // x="0"/>.
    return text.empty() ? xml + "/>" : xml + ">" + text + "</" + name + ">";
}

std::string px(long value)
{
    return std::to_string(value);
}

std::string title(const std::string &text)
{
    // Viewers show a title child as the tooltip of the element that holds it. The text must be
    // escaped by the caller, since it goes in as markup.
    return element("title", {}, text);
}

// The heading, the legend, and the key: a swatch of each colour, titled
// with the statement it stands for, and those words beside it.
void drawHeading(const Heap &heap, const std::string &name, const Layout &layout, std::ostream &svg)
{
    svg << element("text", {{"x", "10"}, {"y", "22"}, {"font-size", "15"}, {"font-weight", "bold"}},
                   xmlText(name, 200) + ": the heap's blocks, line by line")
        << '\n';
    for (std::size_t k = 0; k < layout.legendLines; ++k) {
        svg << element("text",
                       {{"x", "10"}, {"y", px(legendTop + (legendLine * static_cast<long>(k)))}},
                       legendText(k, heap.named))
            << '\n';
    }
    // Each entry's baseline is 14 pixels below the one before. The swatch starts 9 pixels above
    // the baseline and is 10 high, so it stands level with its words.
    for (std::size_t k = 0; k < layout.key.size(); ++k) {
        const KeyEntry &entry = layout.key[k];
        const long y = layout.keyTop + (keyLine * static_cast<long>(k));
        // The words beside the swatch are cut at (800 - 34) / 6 = 127 characters, what fits from
        // lineLeft to the right edge at 6 pixels each. The swatch's title keeps up to 1000, so a
        // longer entry can still be read there.
        svg << element("rect",
                       {{"class", "key"},
                        {"x", px(lineLeft - 20)},
                        {"y", px(y - 9)},
                        {"width", "14"},
                        {"height", "10"},
                        {"fill", entry.colour}},
                       title(xmlText(entry.words, 1000)))
            << element("text",
                       {{"class", "key-words"},
                        {"x", px(lineLeft)},
                        {"y", px(y)},
                        {"font-family", "monospace"},
                        {"font-size", "10"},
                        {"xml:space", "preserve"}},
                       xmlText(entry.words, static_cast<std::size_t>((width - lineLeft) / 6)))
            << '\n';
    }
    // The heads sit 16 pixels above the first row, which leaves the strip just over the row for
    // the sizes that drawBlocks writes at firstRow - 4.
    const std::string headsY = px(layout.firstRow - 16);
    svg << element("g", {{"font-weight", "bold"}},
                   element("text", {{"x", px(lineLeft)}, {"y", headsY}}, "line printed") +
                       element("text", {{"x", px(layout.blocksLeft)}, {"y", headsY}},
                               "blocks (bytes)") +
                       element("text", {{"x", px(bytesLeft)}, {"y", headsY}}, "bytes in use"))
        << '\n';
}

// The program's lines, every other row shaded and each one's top and the
// last one's bottom ruled, so that a row is read across.
void drawLines(const Heap &heap, const Layout &layout, std::ostream &svg)
{
    // A filled rect one pixel high covers exactly one row of pixels. A stroked line at a whole
    // coordinate would be centred on the edge between two and look blurred.
    const auto rule = [](long y) {
        return element("rect", {{"class", "rule"},
                                {"x", "0"},
                                {"y", px(y)},
                                {"width", px(width)},
                                {"height", "1"},
                                {"fill", "#d8d8d8"}});
    };
    // SVG paints in document order, so the shading and rules are written before any text. Within a
    // row the shade comes before the rule, as both start at the row's top and the shade would hide
    // it.
    for (std::size_t r = 0; r < heap.rows.size(); ++r) {
        if (r % 2 == 1) {
            svg << element("rect", {{"x", "0"},
                                    {"y", px(layout.top[r])},
                                    {"width", px(width)},
                                    {"height", px(layout.height[r])},
                                    {"fill", "#f0f0f0"}});
        }
        svg << rule(layout.top[r]) << '\n';
    }
    svg << rule(layout.bottom) << '\n';
    // The texts are gathered into one string because element() takes its content whole, and one
    // group around them can then set the font they share.
    std::string lines;
    for (std::size_t r = 0; r < heap.rows.size(); ++r) {
        const Row &row = heap.rows[r];
        const std::string baseline = px(layout.top[r] + layout.height[r] - 5);
        // A row of many lines has no one list of theirs to show.
        const std::size_t room = layout.lineCharacters * 10 / 9;
        // The list is set at 9 pixels and the line at 10, so ten characters of the list fit in the
        // width of nine of the line's: a line of 36 characters gives the list room for 40.
        const std::string list = row.first == row.last ? listOf(row.window, room) : std::string();
        if (!list.empty()) {
            lines += element("text",
                             {{"class", "list"},
                              {"x", px(lineLeft)},
                              {"y", px(layout.top[r] + 11)},
                              {"font-size", "9"},
                              {"fill", "#777777"}},
                             xmlText(list, room)) +
                     '\n';
        }
        const std::string text = shownLine(row);
        // This test comes first because a merged row, the exit or the end has no single printed
        // line, so its text must not be shown as one, nor its lack of text be taken for an empty
        // line.
        if (row.kind != Row::Kind::lines || row.first != row.last) {
            lines += element("text",
                             {{"x", px(lineLeft)},
                              {"y", baseline},
                              {"font-family", "sans-serif"},
                              {"font-style", "italic"}},
                             rowWords(row));
        } else if (text.empty()) {
            // Without these words an empty printed line would leave a blank row. It keeps the
            // class of the other lines, so whatever reads the picture by class still finds it.
            lines += element("text",
                             {{"class", "line"},
                              {"x", px(lineLeft)},
                              {"y", baseline},
                              {"font-family", "sans-serif"},
                              {"font-style", "italic"},
                              {"fill", "#666666"}},
                             "(an empty line)");
        } else {
            // Preserving spaces keeps the program's own alignment, as SVG otherwise collapses runs
            // of them into one.
            lines += element("text",
                             {{"class", "line"},
                              {"x", px(lineLeft)},
                              {"y", baseline},
                              {"xml:space", "preserve"}},
                             xmlText(text, layout.lineCharacters));
        }
        // A merged row is numbered by its first line, and the exit or end has no number. Anchoring
        // at the end lines the digits up on their right, 6 pixels before the text.
        if (row.kind == Row::Kind::lines) {
            lines += element("text",
                             {{"x", px(numberRight)},
                              {"y", baseline},
                              {"text-anchor", "end"},
                              {"fill", "#666666"}},
                             std::to_string(row.first));
        }
        lines += '\n';
    }
    svg << element("g", {{"font-family", "monospace"}, {"font-size", "10"}}, '\n' + lines) << '\n';
}

// A bar's title: its size, or its blocks' count and bytes, and the rows and
// code that allocated and freed them.
std::string titleOf(const Heap &heap, const Column &column)
{
    const Group &group = *column.group;
    const bool whole = column.member == wholeGroup;
    // Where no origin is known the words are empty and " by " is left out too, so the title still
    // reads as a sentence.
    const auto by = [&heap](const Origins &origins) {
        const std::string words = byWords(heap, origins);
        return words.empty() ? words : " by " + words;
    };
    // A whole group may have dropped its members, and wholeGroup is no index, so the pointer stays
    // null there. Below, it is followed only where the column is a single block.
    const Member *member = whole ? nullptr : &group.members[column.member];
    // A single block reads "24 bytes", a whole group "200 blocks, 6400 bytes in all".
    std::string said = plural(whole ? group.count : column.bytes, whole ? "block" : "byte");
    if (whole) {
        said += ", " + plural(group.bytes, "byte") + " in all";
    }
    said += ", allocated " + under(heap.rows[group.from]) +
            by(whole ? group.allocatedBy : Origins{member->allocatedBy}) + ", ";
    // stillInUse is the largest size_t, not a row, so this must return before heap.rows is indexed
    // with group.to.
    if (group.to == stillInUse) {
        return xmlText(said + "still in use at the end", 2000);
    }
    said += "freed " + under(heap.rows[group.to]) +
            by(whole ? group.freedBy : Origins{member->freedBy});
    // The statements and operations are escaped here, once, for the whole sentence. The caller
    // hands the result straight to title(), and escaping it again would show the entities
    // themselves.
    return xmlText(said, 2000);
}

// The bars, each size above its column where it fits, each titled to be
// read back.
void drawBlocks(const Heap &heap, const Layout &layout, std::ostream &svg)
{
    for (std::size_t c = 0; c < layout.columns.size(); ++c) {
        const Column &column = layout.columns[c];
        const Group &group = *column.group;
        const bool whole = column.member == wholeGroup;
        // A whole group's bar spans all its lives: blocks allocated at steps 3 and 5 and freed at
        // 8 and 12 give one bar from 3 to 12. The freed step counts only where the group has a row
        // that freed it.
        const std::uint64_t allocated =
            whole ? group.firstAllocated : group.members[column.member].allocated;
        const std::uint64_t freed = whole ? group.lastFreed : group.members[column.member].freed;
        const std::string &colour = layout.colours[c];
        // The times sign in UTF-8, whatever the compiler's own character set.
        const std::string size =
            whole ? "\xc3\x97" + std::to_string(group.count) : std::to_string(column.bytes);
        // Characters are counted, not bytes, because the times sign takes two bytes in UTF-8.
        // "128" needs 18 pixels, so it fits a column 16 wide with the gap of 2 beside it. A size
        // that does not fit is still in the bar's title.
        if (static_cast<long>(characterCount(size)) * characterWidth <= column.width + gap) {
            svg << element("text",
                           {{"x", px(column.left + (column.width / 2))},
                            {"y", px(layout.firstRow - 4)},
                            {"text-anchor", "middle"},
                            {"font-size", "9"},
                            {"fill", "#444444"}},
                           size)
                << '\n';
        }
        const Row &from = heap.rows[group.from];
        const long fromBottom = layout.top[group.from] + layout.height[group.from];
        // The two limits work together to keep each bar at least 3 pixels high and inside its
        // rows. With a row's bottom at 200, a bar starts at 196 at the latest; if it is freed in
        // the same row, its end is raised to 199, which is also the cap of toBottom - 1. Changing
        // the 4, the 3 or the 1 alone would break this.
        const long y = std::min(stepY(layout, group.from, from, allocated), fromBottom - 4);
        long end = layout.bottom;
        if (group.to != stillInUse) {
            const long toBottom = layout.top[group.to] + layout.height[group.to];
            end = std::min(std::max(stepY(layout, group.to, heap.rows[group.to], freed), y + 3),
                           toBottom - 1);
        }
        const std::string said = titleOf(heap, column);
        // A bar for many blocks is translucent with an outline, and has a class of its own, so it
        // is not taken for one large block.
        if (whole) {
            svg << element("rect",
                           {{"class", "blocks"},
                            {"x", px(column.left)},
                            {"y", px(y)},
                            {"width", px(column.width)},
                            {"height", px(end - y)},
                            {"fill", colour},
                            {"fill-opacity", "0.35"},
                            {"stroke", colour}},
                           title(said));
        } else {
            svg << element("rect",
                           {{"class", "block"},
                            {"x", px(column.left)},
                            {"y", px(y)},
                            {"width", px(column.width)},
                            {"height", px(end - y)},
                            {"fill", colour}},
                           title(said));
        }
        svg << '\n';
        // The dark foot marks a free, so a block still in use has none and runs to the picture's
        // bottom. It is written after the bar to lie on top, and the least height of 3 leaves a
        // pixel of colour above it.
        if (group.to != stillInUse) {
            svg << element("rect", {{"x", px(column.left)},
                                    {"y", px(end - 2)},
                                    {"width", px(column.width)},
                                    {"height", "2"},
                                    {"fill", "#222222"}})
                << '\n';
        }
    }
}

// The bytes in use after each row against the most at any one time, and
// the most during a row where that was more than after it.
void drawBytes(const Heap &heap, const Layout &layout, std::ostream &svg)
{
    for (std::size_t r = 0; r < heap.rows.size(); ++r) {
        const Row &row = heap.rows[r];
        // The bar is a share of the peak: 512 bytes in use of a peak of 2048 give 512 * 56 / 2048
        // = 14 pixels. Rounding down can give 0, so at least one pixel is drawn below.
        const auto barWidth = static_cast<long>(scaled(row.inUse, bytesBar, layout.peak));
        // The bar ends 4 pixels above the row's bottom, and its number's baseline, at y + 9, is
        // the same as that of the row's text in drawLines.
        const long y = layout.top[r] + layout.height[r] - 14;
        svg << element("rect",
                       {{"class", "in-use"},
                        {"x", px(bytesLeft)},
                        {"y", px(y)},
                        {"width", px(std::max(barWidth, 1L))},
                        {"height", "10"},
                        {"fill", "#8c8c8c"}},
                       title(after(row) + ": " + plural(row.inUse, "byte") + " in use"))
            << element("text", {{"x", px(width - 12)}, {"y", px(y + 9)}, {"text-anchor", "end"}},
                       std::to_string(row.inUse));
        if (row.most > row.inUse) {
            // The mark's right edge stands where a bar of that many bytes would end: at the peak,
            // 56 pixels, it covers the last two. The least value of 2 stops it from starting left
            // of the bars. It juts out 2 pixels above and below the bar, to be seen against it.
            const auto mostAt = static_cast<long>(scaled(row.most, bytesBar, layout.peak));
            svg << element("rect",
                           {{"class", "most"},
                            {"x", px(bytesLeft + std::max(mostAt, 2L) - 2)},
                            {"y", px(y - 2)},
                            {"width", "2"},
                            {"height", "14"},
                            {"fill", "#222222"}},
                           title(under(row) + ": at most " + plural(row.most, "byte") + " in use"));
        }
        svg << '\n';
    }
}

// What the picture leaves out, or what the record did not say.
std::vector<std::string> notesOn(const Heap &heap, const Layout &layout)
{
    std::vector<std::string> notes;
    for (const Row &row : heap.rows) {
        if (row.kind == Row::Kind::lines && row.first != row.last) {
            notes.push_back("Lines " + std::to_string(row.first) + " to " +
                            std::to_string(row.last) +
                            " are drawn as one row, their blocks and bytes all counted.");
        }
    }
    // Blocks and bars are counted apart: three whole columns of 200, 150 and 300 blocks are noted
    // as 650 blocks drawn as 3 bars. Columns of a single block are not counted.
    std::uint64_t drawnWhole = 0;
    std::size_t bars = 0;
    for (const Column &column : layout.columns) {
        if (column.member == wholeGroup) {
            drawnWhole += column.group->count;
            ++bars;
        }
    }
    if (bars > 0) {
        notes.push_back(plural(drawnWhole, "block") + " are drawn as " + plural(bars, "bar") +
                        ", each for those allocated under one row and freed under one.");
    }
    // With no blocks there are no bars to colour, and that no origin is known then says nothing of
    // the build.
    if (!heap.named && !heap.groups.empty()) {
        notes.emplace_back("This build names no statements: the bars are coloured by row.");
    }
    if (heap.lines == 0) {
        notes.emplace_back("The program wrote no line.");
    }
    if (!heap.exited) {
        notes.emplace_back("The record has no exit step: the program ended before it.");
    }
    return notes;
}

} // namespace

void draw(const Heap &heap, const Layout &layout, const std::string &name, std::ostream &svg)
{
    // The notes are gathered before anything is written, because the height in the opening tag
    // depends on their number: two notes add 18 + 32 = 50 pixels below the rows.
    const std::vector<std::string> notes = notesOn(heap, layout);
    const std::string height = px(layout.bottom + 18 + (16 * static_cast<long>(notes.size())));
    // The viewBox has the same size as the picture, so one unit is one pixel until a viewer scales
    // it. The font set here holds for the texts that name none of their own. The white rect comes
    // first, to lie beneath everything, as an SVG has no background itself.
    svg << R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" << width << R"(" height=")"
        << height << R"(" viewBox="0 0 )" << width << ' ' << height
        << R"(" font-family="sans-serif" font-size="11">)" << '\n'
        << title(xmlText(name, 200) + ": the heap's blocks, line by line") << '\n'
        << element("rect", {{"width", px(width)}, {"height", height}, {"fill", "#ffffff"}}) << '\n';
    // The order is the stacking order: the row shading must be written before the bars, or it
    // would cover them. A failed write is not reported here but stays in the stream's state, which
    // main tests after closing the file.
    drawHeading(heap, name, layout, svg);
    drawLines(heap, layout, svg);
    drawBlocks(heap, layout, svg);
    drawBytes(heap, layout, svg);
    // The first baseline and the step of 16 must match the height worked out above, which leaves
    // 16 pixels under the last note.
    long y = layout.bottom + 18;
    for (const std::string &note : notes) {
        svg << element("text", {{"class", "note"}, {"x", "10"}, {"y", px(y)}}, xmlText(note, 200))
            << '\n';
        y += 16;
    }
    svg << "</svg>\n";
}

} // namespace picture
