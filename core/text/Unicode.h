#pragma once

// Unicode text helpers every area shares. Positions count user-perceived characters
// (extended grapheme clusters).

#include <string>
#include <string_view>
#include <vector>

namespace cadrillo::text {

// Every byte below 0x80. Each byte of such a text is a character of its own, but for a
// carriage return before a line feed.
bool isASCII(std::string_view text);

// The text cut into extended grapheme clusters, each a view into `text`.
std::vector<std::string_view> graphemes(std::string_view text);
std::size_t graphemeCount(std::string_view text);

// Leading and trailing spaces and tabs removed (space separators and tab; no line breaks).
std::string_view trimSpaces(std::string_view text);
// Leading and trailing white-space clusters (line breaks included) removed.
std::string_view trimWhite(std::string_view text);
// The cluster counts as white space (its first code point has the White_Space property,
// line breaks included).
bool isWhitespace(std::string_view cluster);
// Every code point of the cluster has a numeric type.
bool isNumeric(std::string_view cluster);
// The cluster counts as a letter (its first code point has the Alphabetic property).
bool isLetter(std::string_view cluster);
// Full Unicode lower-casing, independent of the user's locale. Bytes that are not
// UTF-8 get only their ASCII letters lowered.
std::string lowercased(std::string_view text);
// Only the letters A to Z lowered; every other byte as it is (file extensions, keys).
std::string asciiLowercased(std::string_view text);
// Full Unicode upper-casing, independent of the user's locale. Bytes that are not UTF-8
// get only their ASCII letters raised.
std::string uppercased(std::string_view text);

// The pieces between code points with the White_Space property (line breaks included),
// empty pieces dropped. Bytes that are not UTF-8 belong to the pieces.
std::vector<std::string_view> whitespaceSeparated(std::string_view text);

// The text in Unicode normalisation form C. Ill-formed UTF-8 becomes U+FFFD.
std::string nfc(std::string_view text);
// A key under which texts that differ only in letter case or normalisation are equal:
// full case folding of the NFC form, composed again. A text that is not UTF-8 is its
// own key, so it only ever matches itself.
std::string caseFolded(std::string_view text);

}  // namespace cadrillo::text
