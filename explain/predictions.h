// A learner's predictions of what a statement does to the heap, written at
// the end of its line, "// heap: +8 -4", and how each went, for the
// listing (listing.cpp), which knows what every statement did.
#ifndef EXPLAIN_PREDICTIONS_H
#define EXPLAIN_PREDICTIONS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace heap::listing {

// Blocks as the listing and a prediction write them: "+8 -4", a block
// allocated and a block freed, by size; the first `count` of them.
std::string blocksText(const std::vector<std::int64_t> &blocks, std::size_t count);

// What a line of source predicts, if anything: no comment "// heap:", a
// question left open ("?"), blocks ("untouched" for none), words that
// cannot be read, or a comment with no statement before it.
struct Prediction {
    enum class Kind { none, open, blocks, unreadable, alone };
    Kind kind = Kind::none;
    std::vector<std::int64_t> blocks;
    std::string words;    // as written, for a prediction that cannot be read
    std::size_t mark = 0; // where its comment starts
};
Prediction predictionIn(const std::string &line);

// The predictions of a program's lines, checked against what each
// statement did, and said in the compiler's form, "PATH:LINE: right".
class Check {
public:
    void take(const std::string &place, const Prediction &prediction,
              const std::vector<std::int64_t> &seen);
    // The build names no statements: the predictions taken cannot be
    // checked, and that is all that is said of them.
    void unchecked() { unchecked_ = true; }
    // Every line, then how many were right; nothing where none was made.
    [[nodiscard]] std::string said() const;

private:
    bool unchecked_ = false;
    std::string lines_;
    std::size_t made_ = 0;
    std::size_t right_ = 0;
    std::size_t open_ = 0;
    std::size_t unreadable_ = 0;
};

} // namespace heap::listing

#endif
