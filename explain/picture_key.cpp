// The code the picture names: what a bar's title says of the statements
// that allocated and freed its blocks, and the colours of the statements.
#include "picture.h"

#include <algorithm>
#include <array>

namespace picture {

namespace {

// Colours told apart by lightness as well as hue, so that most readers who
// see colours differently still tell them apart; yellow and black are left
// out, the one too pale on white and the other the freed ends' colour.
const std::array<const char *, 6> palette{"#0072b2", "#e69f00", "#009e73",
                                          "#cc79a7", "#56b4e9", "#d55e00"};
constexpr char neutral[] = "#bbbbbb";
// The statements past the palette's that the neutral colour's words name;
// past them it counts them.
constexpr std::size_t othersNamed = 3;

const Place &placeOf(const Heap &heap, heap::Origin origin)
{
    return heap.places.at(origin - 1);
}

std::string originWords(const Heap &heap, heap::Origin origin)
{
    const Place &place = placeOf(heap, origin);
    return place.statement.empty() ? place.operation : place.statement + " " + place.operation;
}

// The origins of a column's blocks.
Origins allocatedBy(const Column &column)
{
    if (column.member == wholeGroup) {
        return column.group->allocatedBy;
    }
    return {column.group->members[column.member].allocatedBy};
}

struct Statement {
    std::string name;
    Origins origins; // of its blocks, in the record's order
};

// The words of a colour's statement: its name, then each operation of its
// blocks once; the runtime's own blocks have their operation for a name.
std::string keyWords(const Heap &heap, const Statement &statement)
{
    if (placeOf(heap, statement.origins.at(0)).statement.empty()) {
        return statement.name;
    }
    std::vector<std::string> operations;
    std::string words = statement.name;
    for (const heap::Origin origin : statement.origins) {
        const std::string &operation = placeOf(heap, origin).operation;
        if (std::find(operations.begin(), operations.end(), operation) == operations.end()) {
            words += (operations.empty() ? " " : ", ") + operation;
            operations.push_back(operation);
        }
    }
    return words;
}

// What the neutral colour stands for: the statements past the palette's,
// bars of blocks from several, and blocks whose code is not known.
struct Grey {
    std::vector<std::string> others;
    bool several = false;
    bool unknown = false;

    [[nodiscard]] bool used() const { return !others.empty() || several || unknown; }

    // A bar of blocks of `name` alone (empty where their code is not
    // known), or of several statements.
    void add(const std::string &name, bool one)
    {
        several = several || !one;
        unknown = unknown || (one && name.empty());
        if (one && !name.empty() && std::find(others.begin(), others.end(), name) == others.end()) {
            others.push_back(name);
        }
    }

    [[nodiscard]] std::string words() const
    {
        std::string said;
        const auto part = [&said](const std::string &words) {
            said += (said.empty() ? "" : ", ") + words;
        };
        if (!others.empty()) {
            std::string named = "other statements (";
            for (std::size_t k = 0; k < others.size() && k < othersNamed; ++k) {
                named += (k == 0 ? "" : ", ") + others[k];
            }
            if (others.size() > othersNamed) {
                named += " and " + std::to_string(others.size() - othersNamed) + " more";
            }
            part(named + ")");
        }
        if (several) {
            part("bars of blocks from several statements");
        }
        if (unknown) {
            part("blocks whose code is not known");
        }
        return said;
    }
};

// No statement to tell apart: each row that allocates takes the next
// colour, so that neighbouring rows' blocks stand apart.
void colourByRow(const Heap &heap, Layout &layout)
{
    std::vector<std::size_t> colourOf(heap.rows.size(), 0);
    std::size_t colours = 0;
    for (const Column &column : layout.columns) {
        std::size_t &colour = colourOf[column.group->from];
        colour = colour == 0 ? ++colours : colour;
        layout.colours.emplace_back(palette.at((colour - 1) % palette.size()));
    }
}

} // namespace

std::string statementOf(const Heap &heap, heap::Origin origin)
{
    if (origin == 0) {
        return {};
    }
    const Place &place = placeOf(heap, origin);
    return place.statement.empty() ? place.operation : place.statement;
}

std::string byWords(const Heap &heap, const Origins &origins)
{
    if (origins.empty() || (origins.size() == 1 && origins[0] == 0)) {
        return {};
    }
    if (origins.size() == 1) {
        return originWords(heap, origins[0]);
    }
    std::vector<std::string> statements;
    for (const heap::Origin origin : origins) {
        const std::string statement = statementOf(heap, origin);
        if (std::find(statements.begin(), statements.end(), statement) == statements.end()) {
            statements.push_back(statement);
        }
    }
    if (statements.size() == 1 && origins[0] != 0 && !placeOf(heap, origins[0]).statement.empty()) {
        return statements[0] + " in " + plural(origins.size(), "operation");
    }
    return plural(statements.size(), "statement");
}

void colourColumns(const Heap &heap, Layout &layout)
{
    layout.colours.clear();
    layout.key.clear();
    if (!heap.named) {
        colourByRow(heap, layout);
        return;
    }
    std::vector<Statement> statements;
    Grey grey;
    for (const Column &column : layout.columns) {
        const Origins origins = allocatedBy(column);
        const std::string name = statementOf(heap, origins.at(0));
        const bool one = std::all_of(origins.begin(), origins.end(), [&](heap::Origin origin) {
            return statementOf(heap, origin) == name;
        });
        auto at = std::find_if(statements.begin(), statements.end(),
                               [&](const Statement &s) { return s.name == name; });
        if (one && !name.empty() && at == statements.end() && statements.size() < palette.size()) {
            statements.push_back(Statement{name, {}});
            at = statements.end() - 1;
        }
        if (!one || name.empty() || at == statements.end()) {
            grey.add(name, one);
            layout.colours.emplace_back(neutral);
            continue;
        }
        for (const heap::Origin origin : origins) {
            const auto place = std::lower_bound(at->origins.begin(), at->origins.end(), origin);
            if (place == at->origins.end() || *place != origin) {
                at->origins.insert(place, origin);
            }
        }
        layout.colours.emplace_back(palette.at(static_cast<std::size_t>(at - statements.begin())));
    }
    for (std::size_t s = 0; s < statements.size(); ++s) {
        layout.key.push_back(KeyEntry{palette.at(s), keyWords(heap, statements[s])});
    }
    if (grey.used()) {
        layout.key.push_back(KeyEntry{neutral, grey.words()});
    }
}

} // namespace picture
