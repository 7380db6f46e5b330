#pragma once

// The bridge between our UTF-8 strings and ICU's UTF-16 strings, for code that works
// with ICU directly (file naming, search folding, time zones).

#include <string>
#include <string_view>

#include <unicode/unistr.h>

namespace cadrillo::text {

// Ill-formed UTF-8 becomes U+FFFD.
icu::UnicodeString toUnicodeString(std::string_view text);
std::string toUTF8(const icu::UnicodeString& text);
// The text in Unicode normalisation form C. Throws std::runtime_error when ICU's
// normalisation data is missing.
icu::UnicodeString normalizedNFC(const icu::UnicodeString& text);

}  // namespace cadrillo::text
