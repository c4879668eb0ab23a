// Reads and checks the predictions a learner writes at the end of a
// statement's line: "// heap: +8 -4" for a block of 8 bytes allocated and
// one of 4 freed, in order, "// heap: untouched" for none, "// heap: ?"
// for one not made yet. A statement run several times, in a loop or a
// function called twice, is predicted all its runs' blocks, in order.
#include "predictions.h"

#include <cctype>

namespace heap::listing {

namespace {

// Where a line's prediction starts, past its mark, "// heap:" (or "//heap:"):
// the last such mark, as one in a string literal before it is not one;
// npos where there is none. `mark` is where the mark starts, and `code`
// says whether code stands before it.
std::size_t predictionStart(const std::string &line, std::size_t &mark, bool &code)
{
    for (std::size_t at = line.rfind("heap:"); at != std::string::npos && at > 0;
         at = line.rfind("heap:", at - 1)) {
        std::size_t slashes = at;
        while (slashes > 0 && (line[slashes - 1] == ' ' || line[slashes - 1] == '\t')) {
            --slashes;
        }
        if (slashes >= 2 && line.compare(slashes - 2, 2, "//") == 0) {
            mark = slashes - 2;
            code = line.find_first_not_of(" \t", 0) < mark;
            return at + 5;
        }
    }
    return std::string::npos;
}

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
    bool code = false;
    const std::size_t at = predictionStart(line, prediction.mark, code);
    if (at == std::string::npos) {
        return prediction;
    }
    prediction.words = trimmed(line.substr(at));
    if (!code) {
        prediction.kind = Prediction::Kind::alone;
        return prediction;
    }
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
    } else if (prediction.kind == Prediction::Kind::alone) {
        ++unreadable_;
        lines_ += "no statement on this line: a prediction goes at the end of its statement's "
                  "line\n";
    } else if (prediction.kind == Prediction::Kind::unreadable) {
        ++unreadable_;
        lines_ += "cannot read '" + prediction.words + "'";
        if (prediction.words.find('@') != std::string::npos) {
            lines_ += ": a free is written as the size of the block it frees, as -8, with no @";
        }
        lines_ += "\n";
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
    if (unchecked_) {
        return "The predictions cannot be checked: this build names no statement of the "
               "program's, as it has no libbacktrace.\n";
    }
    std::string text = lines_;
    if (made_ == 0) {
        text += "No prediction made yet";
    } else {
        text += std::to_string(right_) + " of " + std::to_string(made_) + " prediction" +
                (made_ == 1 ? "" : "s") + " right";
        if (open_ > 0) {
            text += ", " + std::to_string(open_) + " not made yet";
        }
    }
    if (unreadable_ > 0) {
        text += ", " + std::to_string(unreadable_) + " that cannot be read";
    }
    return text + "\n";
}

} // namespace heap::listing
