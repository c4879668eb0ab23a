/*
 * Turns a string of XML into a flat list of elements in one forward pass. read() runs a Parser,
 * which first tests the whole text through firstFault() and decode(), then looks at the byte at
 * at_ and hands over to addText(), closeTag() or tag(), which move at_ past what they took.
 * Nesting is kept in open_, a stack of places in elements_ counted from one, the same numbering
 * that an element's parent uses. The first fault throws, so a caller never gets part of a list.
 */
#include "svg.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace svg {

std::string Element::attribute(const std::string &key) const
{
    const auto at = attributes.find(key);
    return at == attributes.end() ? std::string() : at->second;
}

long Element::number(const std::string &key) const
{
    const std::string value = attribute(key);
    // An absent attribute reads as an empty string, so it fails here too, as do "1.5" and "+3".
    if (value.empty() || value.find_first_not_of("-0123456789") != std::string::npos) {
        throw std::runtime_error("<" + name + "> has " + key + "=\"" + value +
                                 "\", not a whole number");
    }
    return std::stol(value);
}

// Callers must test `length`, not the value: 0 is also what a sound U+0000 gives, with length 1.
unsigned long decode(const std::string &text, std::size_t at, std::size_t &length)
{
    const auto byte = static_cast<unsigned char>(text[at]);
    length = 0; // a continuation byte, an overlong lead, or past U+10FFFF
    if (byte < 0x80) {
        length = 1;
    } else if (byte >= 0xC2 && byte < 0xE0) {
        length = 2;
    } else if (byte >= 0xE0 && byte < 0xF0) {
        length = 3;
    } else if (byte >= 0xF0 && byte < 0xF5) {
        length = 4;
    }
    if (length == 0 || at + length > text.size()) {
        length = 0;
        return 0;
    }
    // The mask keeps the lead byte's payload, five bits for length 2, four for 3 and three for 4.
    // C3 A9 gives 3, then 3 << 6 | 0x29, which is 0xE9.
    unsigned long value = length == 1 ? byte : byte & (0x7FU >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) {
            length = 0;
            return 0;
        }
        value = (value << 6) | (next & 0x3FUL);
    }
    // The least value that needs each length, indexed by it. E0 80 80 decodes to 0, under 0x800,
    // so it is refused; ED A0 80 gives 0xD800, a surrogate, and F4 90 80 80 gives 0x110000, past
    // the end.
    const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < least[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        length = 0;
        return 0;
    }
    return value;
}

// `length` tells the two kinds of fault apart: 0 for bytes that decode to nothing, else the length
// of a well-formed character that is forbidden.
std::size_t firstFault(const std::string &text, std::size_t &length)
{
    for (std::size_t i = 0; i < text.size();) {
        const unsigned long c = decode(text, i, length);
        if (length == 0) {
            return i;
        }
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF) {
            return i;
        }
        i += length;
    }
    return std::string::npos;
}

namespace {

class Parser {
public:
    explicit Parser(const std::string &text) : text_(text) {}

    std::vector<Element> run()
    {
        checkCharacters();
        while (at_ < text_.size()) {
            if (text_[at_] != '<') {
                addText();
            } else if (text_.compare(at_, 2, "</") == 0) {
                // "</" must be tested before an opening tag, as both start with '<'. An opening
                // tag is taken inside an open element or as the very first one; after the root has
                // closed, open_ is empty and elements_ is not, so <a/><b/> ends in the last
                // branch.
                closeTag();
            } else if (!open_.empty() || elements_.empty()) {
                Element element = tag(open_.empty() ? 0 : open_.back());
                // tag() stops just past the '>', so the two bytes before at_ tell whether the
                // element closed itself and must stay off the stack.
                const bool empty = text_.compare(at_ - 2, 2, "/>") == 0;
                elements_.push_back(element);
                if (!empty) {
                    // The size after the push is the new element's place plus one, which leaves 0
                    // free to mean no parent.
                    open_.push_back(elements_.size());
                }
            } else {
                fail("has a second root element");
            }
        }
        if (!open_.empty()) {
            fail("leaves <" + elements_[open_.back() - 1].name + "> open");
        }
        if (elements_.empty()) {
            fail("holds no element");
        }
        return elements_;
    }

private:
    void checkCharacters()
    {
        std::size_t length = 0;
        const std::size_t fault = firstFault(text_, length);
        if (fault == std::string::npos) {
            return;
        }
        // The bytes of the character, or those its first byte claims.
        const auto lead = static_cast<unsigned char>(text_[fault]);
        std::size_t claimed = 1;
        if (lead >= 0xF0) {
            claimed = 4;
        } else if (lead >= 0xE0) {
            claimed = 3;
        } else if (lead >= 0xC0) {
            claimed = 2;
        }
        // A malformed sequence comes with length 0, so the count claimed by its lead byte is used:
        // E2 at the start of a broken character shows three bytes, or fewer where the text ends
        // sooner.
        length = std::max(length, claimed);
        std::string hex;
        for (std::size_t k = fault; k < text_.size() && k < fault + length; ++k) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(text_[k]));
            hex += two;
        }
        // fail() reports at_, so it has to be moved to the fault first.
        at_ = fault;
        fail("holds bytes that are no character XML can hold, the first " + hex);
    }

    // Text up to the next tag: its element's, and its parent's title's where
    // it is a title's; outside the root, only white space.
    void addText()
    {
        const std::string words = characters(text_.find('<', at_));
        if (open_.empty()) {
            if (words.find_first_not_of(" \t\r\n") != std::string::npos) {
                fail("holds text outside its root element");
            }
            return;
        }
        Element &element = elements_[open_.back() - 1];
        // Text arrives in pieces around child elements, hence the appending: <t>a<b/>c</t> leaves
        // "ac" in t.
        element.text += words;
        if (element.name == "title" && element.parent != 0) {
            elements_[element.parent - 1].title += words;
        }
    }

    void closeTag()
    {
        const std::size_t end = text_.find('>', at_);
        const std::string name = text_.substr(at_ + 2, end - at_ - 2);
        // Only the innermost open element may close, so <a><b></a> fails at </a>.
        if (open_.empty() || elements_[open_.back() - 1].name != name) {
            fail("closes <" + name + "> where it is not open");
        }
        open_.pop_back();
        at_ = end + 1;
    }

    // Callers rely on this never returning: entity(), for one, goes on to use an iterator that
    // would otherwise be the map's end.
    [[noreturn]] void fail(const std::string &what) const
    {
        throw std::runtime_error("the picture " + what + " (at byte " + std::to_string(at_) + ")");
    }

    // Text up to `end`, its entities replaced; a bare & or < is no XML.
    std::string characters(std::size_t end)
    {
        end = end == std::string::npos ? text_.size() : end;
        std::string out;
        while (at_ < end) {
            const char c = text_[at_];
            if (c == '&') {
                out += entity();
                continue;
            }
            // Only a literal '>' gets here; one written as &gt; goes through entity(), so "]]&gt;"
            // passes.
            if (c == '>' && out.size() >= 2 && out.compare(out.size() - 2, 2, "]]") == 0) {
                fail("holds ]]> in its text");
            }
            out += c;
            ++at_;
        }
        return out;
    }

    std::string entity()
    {
        static const std::map<std::string, std::string> named{
            {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
        // This search may run past the end that characters() was given, but such a name would
        // contain the '<' or quote standing there and so match none of the five.
        const std::size_t end = text_.find(';', at_);
        const std::string name =
            end == std::string::npos ? "" : text_.substr(at_ + 1, end - at_ - 1);
        const auto known = named.find(name);
        if (known == named.end()) {
            fail("holds an & that starts no entity it knows");
        }
        at_ = end + 1;
        return known->second;
    }

    // Expects at_ on the '<' and leaves it just past the '>'. It does not touch elements_ or
    // open_; run() does that with the result.
    Element tag(std::size_t parent)
    {
        Element element;
        element.parent = parent;
        ++at_;
        const std::size_t nameEnd = text_.find_first_of(" \t\r\n/>", at_);
        element.name = text_.substr(at_, nameEnd - at_);
        // These characters in a name mean that a delimiter is missing, as in <a<b>.
        if (element.name.empty() || element.name.find_first_of("<&\"'=") != std::string::npos) {
            fail("has a tag without a name");
        }
        at_ = nameEnd;
        while (true) {
            at_ = text_.find_first_not_of(" \t\r\n", at_);
            if (at_ == std::string::npos) {
                fail("ends inside a tag");
            }
            if (text_.compare(at_, 2, "/>") == 0) {
                at_ += 2;
                return element;
            }
            if (text_[at_] == '>') {
                ++at_;
                return element;
            }
            const std::size_t equals = text_.find('=', at_);
            // The double quote must follow the '=' directly, so width='3' fails. Where '=' is the
            // last byte, the index equals the size, for which a const string gives a null
            // character.
            if (equals == std::string::npos || text_[equals + 1] != '"') {
                fail("has an attribute without a quoted value in <" + element.name + ">");
            }
            const std::string key = text_.substr(at_, equals - at_);
            const std::size_t close = text_.find('"', equals + 2);
            if (close == std::string::npos) {
                fail("ends inside an attribute");
            }
            // With no '<' left, find() gives npos, which is greater than `close`, and the value
            // passes.
            if (text_.find('<', equals + 2) < close) {
                fail("holds a < in an attribute's value");
            }
            at_ = equals + 2;
            const std::string value = characters(close);
            // emplace() does not overwrite, so a repeated key is noticed instead of replacing the
            // first value.
            if (!element.attributes.emplace(key, value).second) {
                fail("gives <" + element.name + "> a second " + key);
            }
            at_ = close + 1;
            // Refuses a="1"b="2". A text that ends right after the quote is left to the check at
            // the top of the loop.
            if (at_ < text_.size() && text_.find_first_of(" \t\r\n/>", at_) != at_) {
                fail("runs attributes together in <" + element.name + ">");
            }
        }
    }

    // Held by reference: the string must outlive the parser, as it does in read().
    const std::string &text_;
    std::size_t at_ = 0;
    std::vector<Element> elements_;
    std::vector<std::size_t> open_; // places in elements_, plus one
};

} // namespace

std::vector<Element> read(const std::string &text)
{
    return Parser(text).run();
}

} // namespace svg
