#pragma once

// Portable text helpers standing in for platform string services: trimming and splitting
// by character sets, search and natural ordering that can ignore case and accents, path
// pieces and English number words. Characters are user-perceived characters (extended
// grapheme clusters) compared up to canonical equivalence.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/PortableCharacterSet.h"

namespace cadrillo::PortableStrings {

// From the first scalar not in the set to the last one, inclusive.
std::string trimming(std::string_view text, const PortableCharacterSet& set);
// Split at every scalar in the set; empty pieces kept, at least one piece.
std::vector<std::string> components(std::string_view text, const PortableCharacterSet& set);
// Split at every occurrence of the separator, left to right; an empty separator gives
// the whole text.
std::vector<std::string> components(std::string_view text, std::string_view separator);
// Every occurrence of the target replaced, left to right; an empty target changes nothing.
std::string replacing(std::string_view text, std::string_view target, std::string_view replacement);
// Grown to `length` characters by the pad's characters from `padStart` on, wrapping round
// (a start past the pad wraps too), or cut to its first `length` characters. Pad
// characters that merge into the one before them stop the growing after one round
// without progress.
std::string padding(std::string_view text, std::size_t length, std::string_view pad,
                    std::size_t padStart);

// Byte offsets of a found range: text.substr(begin, end - begin).
struct TextRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    friend bool operator==(const TextRange&, const TextRange&) = default;
};
// The first run of characters of the text equal to the needle's, character for
// character, after folding.
std::optional<TextRange> range(std::string_view needle, std::string_view text, bool ignoreCase,
                               bool ignoreAccents);
// -1, 0 or 1: numbers inside the names by value ("file2" before "file10"), case and
// accents ignored, the names as given breaking ties.
int naturalCompare(std::string_view a, std::string_view b);

std::string lastPathComponent(std::string_view path);
std::string pathExtension(std::string_view path);
std::string deletingPathExtension(std::string_view path);

// "forty-two", "one hundred one", "minus three", "one thousand trillion".
std::string numberWords(std::int64_t number);

}  // namespace cadrillo::PortableStrings
