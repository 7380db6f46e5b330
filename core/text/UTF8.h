#pragma once

// Checking and repairing UTF-8, for text from files and the network that may not be well formed
// before it reaches code that expects valid text.

#include <string>
#include <string_view>

namespace cadrillo::text {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUTF8(std::string_view bytes);

// The bytes with each ill-formed sequence (its longest start that could begin a
// character, or one byte) replaced by U+FFFD; well-formed text comes back as it is.
std::string wellFormedUTF8(std::string_view bytes);

}  // namespace cadrillo::text
