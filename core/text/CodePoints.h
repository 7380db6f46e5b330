#pragma once

// Walking UTF-8 text code point by code point without losing ill-formed bytes, for code
// that measures or cuts user text and must give back exactly what it was given.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace cadrillo::text {

// One code point of a UTF-8 text and the bytes it was read from.
struct CodePoint {
    // The scalar value; negative for bytes that are not well-formed UTF-8.
    std::int32_t value = -1;
    // One character, or one ill-formed sequence (its longest start that could begin a
    // character, or one byte); empty only past the end of the text.
    std::string_view bytes;

    bool isValid() const { return value >= 0; }
};

// The code point that begins at byte `offset`; an offset at or past the end gives an
// invalid one with no bytes. Works on texts of any length.
CodePoint codePointAt(std::string_view text, std::size_t offset);

// A UTF-8 text walked code point by code point:
//     for (const text::CodePoint c : text::CodePoints(line)) ...
// Every byte belongs to exactly one code point, so the pieces put back together are the
// text, ill-formed bytes included.
class CodePoints {
  public:
    class Iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CodePoint;
        using difference_type = std::ptrdiff_t;
        using pointer = const CodePoint*;
        using reference = const CodePoint&;

        Iterator() = default;
        Iterator(std::string_view text, std::size_t offset)
            : text_(text), current_(codePointAt(text, offset)), offset_(offset) {}

        reference operator*() const { return current_; }
        pointer operator->() const { return &current_; }
        // The byte offset of the current code point in the text.
        std::size_t offset() const { return offset_; }

        Iterator& operator++() {
            offset_ += current_.bytes.size();
            current_ = codePointAt(text_, offset_);
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }

        friend bool operator==(const Iterator& a, const Iterator& b) {
            return a.offset_ == b.offset_;
        }

      private:
        std::string_view text_;
        CodePoint current_;
        std::size_t offset_ = 0;
    };

    explicit CodePoints(std::string_view text) : text_(text) {}

    Iterator begin() const { return Iterator(text_, 0); }
    Iterator end() const { return Iterator(text_, text_.size()); }

  private:
    std::string_view text_;
};

}  // namespace cadrillo::text
