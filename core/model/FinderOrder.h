#pragma once

// The orders in which the library shows names: the file manager's order for titles,
// and the plain order that breaks its ties.

#include <string_view>

namespace cadrillo::FinderOrder {

// Negative, zero or positive as `a` sorts before, with or after `b` the way a file
// manager lists names: letter case ignored, runs of digits compared by their value,
// in the user's locale. Names it finds the same give zero.
int compare(std::string_view a, std::string_view b);

// The file manager's order with its ties broken by the bytes of the names, so that
// different names never sort as the same.
bool less(std::string_view a, std::string_view b);

// Whether two titles are the same in the user's locale with letter case ignored:
// accents still count and digits compare as written ("Song 2" is not "Song 02").
bool sameIgnoringCase(std::string_view a, std::string_view b);

// Plain text order: Unicode scalar values of the NFC forms.
bool plainLess(std::string_view a, std::string_view b);

// The number of user-perceived characters (grapheme clusters).
std::size_t characterCount(std::string_view text);

}  // namespace cadrillo::FinderOrder
