/*
 * Splits text into trimmed lines one call at a time: pos_ marks where the next line starts, and
 * number_ counts the lines returned so far, which ParseRecords uses in its messages.
 */
#include "image/TextLines.h"

namespace image {

namespace {
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool Blank(char c) {
    return c == ' ' || c == '\t';
}
}  // namespace

TextLines::TextLines(std::string_view text) : text_(text) {
    // Only a mark at the very start is dropped.
    if (text_.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text_.remove_prefix(kByteOrderMark.size());
}

bool TextLines::Next(std::string& line) {
    // A final line end yields no extra empty line: "A\n" gives one line, while "A\n\n" gives "A"
    // and then "".
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find_first_of("\r\n", pos_);
    if (end == std::string_view::npos) end = text_.size();
    size_t begin = pos_;
    pos_ = end;
    if (pos_ < text_.size()) {
        // CR LF is one line end, a lone CR or LF another.
        if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
        // Steps over the one- or two-character line end so that the next call starts on the
        // following line.
        ++pos_;
    }
    ++number_;
    while (begin < end && Blank(text_[begin])) ++begin;
    while (end > begin && Blank(text_[end - 1])) --end;
    // Only spaces and tabs are trimmed.
    line.assign(text_.substr(begin, end - begin));
    return true;
}

}  // namespace image
