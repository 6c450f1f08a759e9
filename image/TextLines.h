#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace image {

// Splits the text of a record file into lines the way editors on every system write them:
// LF, CR LF or a lone CR ends a line, a UTF-8 byte-order mark at the start is no part of the
// first line, and blanks around a record are dropped. The line number counts from 1.
class TextLines {
  public:
    explicit TextLines(std::string_view text);

    // The next line, trimmed; false at the end of the text.
    bool Next(std::string& line);
    size_t Number() const { return number_; }

  private:
    std::string_view text_;
    size_t pos_ = 0;
    size_t number_ = 0;
};

}  // namespace image
