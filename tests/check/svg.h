// A reader of the SVG that heap_picture writes: XML checked as it is read
// (characters, markup, entities, nesting), and its elements in order.
#ifndef TESTS_CHECK_SVG_H
#define TESTS_CHECK_SVG_H

#include <map>
#include <string>
#include <vector>

namespace svg {

struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text;       // its own text, entities replaced, its children's left out
    std::string title;      // the text of a <title> child
    std::size_t parent = 0; // its place in the list, plus one; 0 for the root

    std::string attribute(const std::string &key) const;
    long number(const std::string &key) const; // throws where it is no whole number
};

// Every element, in document order; throws std::runtime_error saying the
// first fault of the XML.
std::vector<Element> read(const std::string &text);

// Where `text` holds a character XML cannot hold: a byte that starts no
// UTF-8 code point of the shortest form, a surrogate's half, past U+10FFFF,
// a control character but tab and line ends, U+FFFE or U+FFFF; text.npos
// where none.
std::size_t firstFault(const std::string &text, std::size_t &length);

// The UTF-8 code point at `at`, and its length, 0 where it starts none.
unsigned long decode(const std::string &text, std::size_t at, std::size_t &length);

} // namespace svg

#endif
