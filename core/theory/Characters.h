#pragma once

#include <string>
#include <string_view>
#include <vector>

// Text helpers the theory readers share: positions count user-perceived characters.
namespace cadrillo::characters {

// The text cut into extended grapheme clusters, each a view into `text`.
std::vector<std::string_view> graphemes(std::string_view text);
std::size_t count(std::string_view text);

// Leading and trailing spaces and tabs removed (space separators and tab; no line breaks).
std::string_view trimSpaces(std::string_view text);
// Leading and trailing white-space clusters (line breaks included) removed.
std::string_view trimWhite(std::string_view text);
// The cluster counts as white space (its first code point has the White_Space property,
// line breaks included).
bool isWhitespace(std::string_view cluster);
// Every code point of the cluster has a numeric type.
bool isNumeric(std::string_view cluster);
// Full Unicode lower-casing.
std::string lowercased(std::string_view text);

}  // namespace cadrillo::characters
