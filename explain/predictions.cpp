// Reads and checks the predictions a learner writes at the end of a
// statement's line: "// heap: +8 -4" for a block of 8 bytes allocated and
// one of 4 freed, in order, "// heap: untouched" for none, "// heap: ?"
// for one not made yet.
#include "predictions.h"

#include <cctype>

namespace heap::listing {

namespace {

constexpr char mark[] = "// heap:";

std::string trimmed(const std::string &text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// "+N" or "-N", N a size of 1 to 18 digits with no sign of its own.
bool readBlock(const std::string &word, std::int64_t &block)
{
    if (word.size() < 2 || word.size() > 19 || (word[0] != '+' && word[0] != '-')) {
        return false;
    }
    std::int64_t size = 0;
    for (std::size_t i = 1; i < word.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(word[i])) == 0) {
            return false;
        }
        size = size * 10 + (word[i] - '0');
    }
    block = word[0] == '+' ? size : -size;
    return true;
}

std::string seenText(const std::vector<std::int64_t> &blocks)
{
    return blocks.empty() ? "nothing" : blocksText(blocks, blocks.size());
}

} // namespace

std::string blocksText(const std::vector<std::int64_t> &blocks, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count && i < blocks.size(); ++i) {
        text += (i == 0 ? "" : " ") + std::string(blocks[i] < 0 ? "-" : "+") +
                std::to_string(blocks[i] < 0 ? -blocks[i] : blocks[i]);
    }
    return text;
}

Prediction predictionIn(const std::string &line)
{
    Prediction prediction;
    const std::size_t at = line.find(mark);
    if (at == std::string::npos) {
        return prediction;
    }
    prediction.words = trimmed(line.substr(at + sizeof mark - 1));
    if (prediction.words == "?") {
        prediction.kind = Prediction::Kind::open;
        return prediction;
    }
    prediction.kind = Prediction::Kind::blocks;
    if (prediction.words == "untouched") {
        return prediction;
    }
    std::size_t from = 0;
    while (from < prediction.words.size()) {
        const std::size_t end = prediction.words.find_first_of(" \t", from);
        const std::string word = prediction.words.substr(from, end - from);
        std::int64_t block = 0;
        if (!readBlock(word, block)) {
            prediction.kind = Prediction::Kind::unreadable;
            return prediction;
        }
        prediction.blocks.push_back(block);
        from = end == std::string::npos ? end : prediction.words.find_first_not_of(" \t", end);
    }
    if (prediction.blocks.empty()) {
        prediction.kind = Prediction::Kind::unreadable;
    }
    return prediction;
}

void Check::take(const std::string &place, const Prediction &prediction,
                 const std::vector<std::int64_t> &seen)
{
    lines_ += place + ": ";
    if (prediction.kind == Prediction::Kind::open) {
        ++open_;
        lines_ += "not predicted yet\n";
    } else if (prediction.kind == Prediction::Kind::unreadable) {
        ++unreadable_;
        lines_ += "cannot read '" + prediction.words + "'\n";
    } else if (prediction.blocks == seen) {
        ++made_;
        ++right_;
        lines_ += "right\n";
    } else {
        ++made_;
        lines_ +=
            "you said " +
            (prediction.blocks.empty() ? std::string("untouched")
                                       : blocksText(prediction.blocks, prediction.blocks.size())) +
            ", the heap saw " + seenText(seen) + "\n";
    }
}

std::string Check::said() const
{
    if (lines_.empty()) {
        return "";
    }
    std::string text = lines_ + std::to_string(right_) + " of " + std::to_string(made_) +
                       " prediction" + (made_ == 1 ? "" : "s") + " right";
    if (open_ > 0) {
        text += ", " + std::to_string(open_) + " not made yet";
    }
    if (unreadable_ > 0) {
        text += ", " + std::to_string(unreadable_) + " that cannot be read";
    }
    return text + "\n";
}

} // namespace heap::listing
