#include "names.h"

#include <cstring>
#include <initializer_list>

namespace heap {

namespace {

// A part of the demangled text, never past its NUL.
struct Span {
    const char *begin;
    const char *end;
    [[nodiscard]] std::size_t size() const { return static_cast<std::size_t>(end - begin); }
    [[nodiscard]] bool starts(const char *word) const
    {
        return size() >= std::strlen(word) && std::strncmp(begin, word, std::strlen(word)) == 0;
    }
    [[nodiscard]] bool is(Span s) const
    {
        return size() == s.size() && std::strncmp(begin, s.begin, size()) == 0;
    }
    [[nodiscard]] bool is(const char *word) const
    {
        return size() == std::strlen(word) && starts(word);
    }
};

// Bounds that keep the stack small whatever the text: a name of more parts,
// a template of more arguments, or deeper nesting, is shortened less.
constexpr int maxParts = 16;
constexpr int maxArguments = 12;
constexpr int maxDepth = 12;
constexpr const char *inlineNames[] = {"__cxx11", "__1", "__debug", "__cxx1998"};

bool isIdentifier(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$';
}

bool isOpening(char c)
{
    return c == '<' || c == '(' || c == '[' || c == '{';
}

// Past the bracket at P and all it encloses, or END where it is not closed.
const char *skipBalanced(const char *p, const char *end)
{
    for (int depth = 0; p < end; ++p) {
        depth += isOpening(*p) ? 1 : 0;
        if ((*p == '>' || *p == ')' || *p == ']' || *p == '}') && --depth == 0) {
            return p + 1;
        }
    }
    return end;
}

// Past a namespace the libraries put inside std, and its "::", at P.
const char *skipInline(const char *p, const char *end)
{
    for (const char *name : inlineNames) {
        const char *after = p + std::strlen(name);
        if (Span{p, end}.starts(name) && Span{after, end}.starts("::")) {
            return after + 2;
        }
    }
    return p;
}

bool isOperator(const char *p, const char *text, const char *end)
{
    return Span{p, end}.starts("operator") && (p == text || !isIdentifier(p[-1])) &&
           (p + 8 == end || !isIdentifier(p[8]));
}

// Past "operator" and its symbol at P; past "operator" alone for a
// conversion, whose type is text as any other.
const char *operatorEnd(const char *p, const char *end, bool *conversion)
{
    const Span rest{p + 8, end};
    *conversion = false;
    if (rest.starts(" new") || rest.starts(" delete")) {
        const char *q = rest.begin + (rest.starts(" new") ? 4 : 7);
        return Span{q, end}.starts("[]") ? q + 2 : q;
    }
    if (rest.starts("()") || rest.starts("[]") || rest.starts(" ")) {
        *conversion = rest.starts(" ");
        return rest.begin + (*conversion ? 0 : 2);
    }
    // LLVM's library writes operator< <int> as operator<<int>: the symbol
    // is the longest that no identifier follows.
    const char *q = rest.begin;
    while (q < end && q < rest.begin + 3 && std::strchr("+-*/%^&|~!=<>,", *q) != nullptr) {
        ++q;
    }
    while (q > rest.begin + 1 && q < end && isIdentifier(*q)) {
        --q;
    }
    return q;
}

// The parts of the qualified name, less the return type and the parameters
// of the function and of any function a local entity stands in.
struct Name {
    Span parts[maxParts];
    int count = 0;
    bool function = false;
    void add(Span part) { parts[count < maxParts ? count++ : maxParts - 1] = part; }
};

// Past a name LLVM's demangler quotes, as 'lambda'(int), at P.
const char *skipQuoted(const char *p, const char *end)
{
    const char *quote = std::strchr(p + 1, '\'');
    p = quote == nullptr || quote >= end ? end : quote + 1;
    return p < end && *p == '(' ? skipBalanced(p, end) : p;
}

// Past the parameters at P: the function's, where no more than a clone's
// suffix follows (END then); a function's that a local entity stands in,
// where "::" follows; or else a return type's decltype(...).
const char *skipParameters(Name &name, const char *p, const char *end, const char **start)
{
    p = skipBalanced(p, end);
    for (const char *word : {" const", " volatile", " &&", " &", "&&", "&"}) {
        p += Span{p, end}.starts(word) ? std::strlen(word) : 0;
    }
    name.function = p == end || Span{p, end}.starts(" [clone");
    const bool local = Span{p, end}.starts("::");
    name.count = local || name.function ? name.count : 0;
    *start = p += local ? 2 : 0;
    return name.function ? end : p;
}

Name splitName(const char *text, const char *end)
{
    Name name{};
    const char *start = text;
    bool conversion = false;
    for (const char *p = text; p < end;) {
        if (isOperator(p, text, end)) {
            p = operatorEnd(p, end, &conversion);
            p += !conversion && Span{p, end}.starts(" <") ? 1 : 0; // GNU's operator< <int>
        } else if (Span{p, end}.starts("::") && !conversion && name.count < maxParts - 1) {
            name.add(Span{start, p});
            start = p += 2;
        } else if (*p == ' ' && !conversion) {
            name.count = ++p < end ? 0 : name.count; // what stands before is the return type
            start = p < end ? p : start;
        } else if (*p == '(' && p != start && p[-1] != ' ') {
            name.add(Span{start, p});
            p = skipParameters(name, p, end, &start);
            conversion = false;
        } else if (*p == '\'') {
            p = skipQuoted(p, end);
        } else {
            p = isOpening(*p) ? skipBalanced(p, end) : p + 1;
        }
    }
    if (!name.function) {
        name.add(Span{start, end});
    }
    return name;
}

struct Out {
    char *text;
    std::size_t room;
    std::size_t length = 0;
    bool lost = false;
    Span shown{nullptr, nullptr}; // the last name written, for a destructor's
    bool wide = false;

    void put(Span s)
    {
        for (const char *p = s.begin; p < s.end; ++p) {
            lost = lost || length + 1 >= room;
            if (!lost) {
                text[length++] = *p >= ' ' && *p <= '~' ? *p : '?';
            }
        }
    }
    void put(const char *s) { put(Span{s, s + std::strlen(s)}); }
};

Span trim(Span s)
{
    for (; s.begin < s.end && *s.begin == ' '; ++s.begin) {
    }
    for (; s.end > s.begin && s.end[-1] == ' '; --s.end) {
    }
    return s;
}

// Where ARGUMENT is std::NAME<...>, what its brackets hold.
Span stdTemplate(Span argument, const char *name)
{
    if (!argument.starts("std::")) {
        return Span{nullptr, nullptr};
    }
    const Span rest{skipInline(argument.begin + 5, argument.end), argument.end};
    const std::size_t n = std::strlen(name);
    const char *close = argument.end - (argument.end[-1] == '>' ? 1 : 0);
    const bool is = rest.starts(name) && rest.size() > n && rest.begin[n] == '<';
    return is ? trim(Span{rest.begin + n + 1, close}) : Span{nullptr, nullptr};
}

// An argument a learner does not write: an allocator, char_traits, or a
// comparator, hash or deleter of the first argument, which is the default.
bool isLeftOut(Span argument, Span first, bool defaultAllowed)
{
    bool leftOut = stdTemplate(argument, "allocator").begin != nullptr ||
                   stdTemplate(argument, "char_traits").begin != nullptr;
    for (const char *name : {"less", "equal_to", "hash", "default_delete"}) {
        leftOut = leftOut || (defaultAllowed && stdTemplate(argument, name).is(first));
    }
    return leftOut;
}

void writeText(Out &out, Span text, bool inStd, int depth);

// The template ID with what INSIDE its brackets a learner writes.
void writeTemplate(Out &out, Span id, Span inside, bool inStd, int depth)
{
    Span arguments[maxArguments];
    int count = 0;
    const char *start = inside.begin;
    for (const char *p = start; p < inside.end;) {
        if (*p == ',' && count < maxArguments - 1) {
            arguments[count++] = trim(Span{start, p});
            start = ++p;
        } else {
            p = isOpening(*p) ? skipBalanced(p, inside.end) : p + 1;
        }
    }
    arguments[count++] = trim(Span{start, inside.end});
    bool keep[maxArguments] = {};
    int kept = 0;
    for (int i = count - 1; i >= 0; --i) {
        keep[i] = !isLeftOut(arguments[i], arguments[0], i > 0 && kept == 0);
        kept += keep[i] ? 1 : 0;
    }
    if (kept == 0) {
        keep[0] = true; // std::allocator_traits<std::allocator<int>> stays
        kept = 1;
    }
    const bool wide = arguments[0].is("wchar_t");
    if (inStd && kept == 1 && keep[0] && (wide || arguments[0].is("char")) && id.starts("basic_")) {
        out.shown = Span{id.begin + 6, id.end};
        out.put(wide ? "w" : "");
        out.put(out.shown);
        out.wide = wide;
        return;
    }
    out.put(id);
    const char *separator = "<";
    for (int i = 0; i < count; ++i) {
        if (keep[i]) {
            out.put(separator);
            writeText(out, arguments[i], false, depth);
            separator = ", ";
        }
    }
    out.put(">");
    out.shown = id;
    out.wide = false;
}

// The name ID, its ABI tags after it at P left out, and its template
// arguments shortened; gives where the text goes on.
const char *writeName(Out &out, Span id, const char *p, const char *end, bool inStd, int depth)
{
    while (Span{p, end}.starts("[abi:")) {
        p = skipBalanced(p, end);
    }
    const char *close = p < end && *p == '<' ? skipBalanced(p, end) : p;
    if (close == p) {
        out.put(id);
        out.shown = id;
        out.wide = false;
        return p;
    }
    writeTemplate(out, id, Span{p + 1, close - (close[-1] == '>' ? 1 : 0)}, inStd, depth + 1);
    return close;
}

// {lambda(int)#1}, or LLVM's 'lambda'(int), at P as {lambda}.
const char *writeUnnamed(Out &out, const char *p, const char *end)
{
    const char *word = p + 1;
    while (word < end && ((*word >= 'a' && *word <= 'z') || *word == ' ')) {
        ++word;
    }
    out.put("{");
    out.put(Span{p + 1, word});
    out.put("}");
    return *p == '{' ? skipBalanced(p, end) : skipQuoted(p, end);
}

void writeText(Out &out, Span text, bool inStd, int depth)
{
    if (depth > maxDepth) {
        out.put(text);
        return;
    }
    bool afterStd = inStd;
    for (const char *p = text.begin; p < text.end;) {
        const Span rest{p, text.end};
        inStd = afterStd;
        afterStd = false;
        const char *idEnd = p;
        for (; idEnd < text.end && isIdentifier(*idEnd); ++idEnd) {
        }
        const Span id{p, idEnd};
        bool conversion = false;
        if (isOperator(p, text.begin, text.end)) {
            p = operatorEnd(p, text.end, &conversion);
            out.put(Span{id.begin, p});
        } else if (p > text.begin && p[-1] == ':' && skipInline(p, text.end) != p) {
            p = skipInline(p, text.end); // as std::filesystem::__cxx11::path
            afterStd = inStd;
        } else if (id.is("std") && Span{idEnd, text.end}.starts("::")) {
            out.put("std::");
            p = skipInline(idEnd + 2, text.end);
            afterStd = true;
        } else if (id.size() > 0) {
            p = writeName(out, id, idEnd, text.end, inStd, depth);
        } else if (rest.starts("[abi:")) {
            p = skipBalanced(p, text.end);
        } else if (rest.starts("(anonymous namespace)::")) {
            p += std::strlen("(anonymous namespace)::");
        } else if (*p == '{' || *p == '\'') {
            p = writeUnnamed(out, p, text.end);
        } else {
            out.put(Span{p, p + 1});
            ++p;
        }
    }
}

// A part's name, less its template arguments and ABI tags.
Span baseName(Span part, const char *text)
{
    bool conversion = false;
    const char *end = isOperator(part.begin, text, part.end)
                          ? operatorEnd(part.begin, part.end, &conversion)
                          : part.begin;
    for (; end < part.end && !conversion && *end != '<' && *end != '['; ++end) {
    }
    return trim(Span{part.begin, conversion ? part.end : end});
}

// How the last parts of a function's name are shown: a constructor and a
// lambda's body by their class, a destructor by its class's short name.
struct Ending {
    int count = 0;
    bool lambda = false;
    bool destructor = false;
};

Ending endingOf(Name &name, const char *text)
{
    Ending ending{name.count};
    if (!name.function || name.count == 0) {
        return ending;
    }
    Span &own = name.parts[name.count - 1];
    own = baseName(own, text); // less the function's own template arguments
    if (name.count == 1) {
        return ending;
    }
    const Span base = baseName(name.parts[name.count - 2], text);
    ending.lambda = own.is("operator()") &&
                    (base.starts("{lambda") || base.starts("'lambda") || base.starts("$_"));
    ending.destructor = own.starts("~") && Span{own.begin + 1, own.end}.is(base);
    ending.count -= own.is(base) || ending.lambda ? 1 : 0;
    return ending;
}

bool isLeftOutPart(Span part, int index)
{
    bool leftOut = part.is("(anonymous namespace)");
    for (const char *name : inlineNames) {
        leftOut = leftOut || (index > 0 && part.is(name));
    }
    return leftOut;
}

void writeParts(Out &out, const Name &name, Ending ending)
{
    bool inStd = false;
    const char *separator = "";
    for (int i = 0; i < ending.count; ++i) {
        const Span part = name.parts[i];
        if (isLeftOutPart(part, i)) {
            continue;
        }
        out.put(separator);
        separator = "::";
        const bool last = i == ending.count - 1;
        if (last && ending.lambda) {
            out.put("{lambda}");
        } else if (last && ending.destructor) {
            out.put(out.wide ? "~w" : "~");
            out.put(out.shown);
        } else {
            writeText(out, part, inStd, 0);
        }
        inStd = part.is("std");
    }
}

} // namespace

std::size_t shortName(const char *demangled, char *out, std::size_t room)
{
    Out written{out, room};
    if (demangled != nullptr) {
        const char *end = demangled + std::strlen(demangled);
        while (end > demangled && end[-1] == ' ') {
            --end;
        }
        Name name = splitName(demangled, end);
        writeParts(written, name, endingOf(name, demangled));
    }
    if (written.lost && room >= 4) {
        std::memcpy(out + room - 4, "...", 3);
    }
    if (room > 0) {
        out[written.length] = '\0';
    }
    return written.length;
}

} // namespace heap
