#pragma once

// Decimal numbers read and written independently of the C locale, for record values and
// user entries that must read back the same everywhere.

#include <optional>
#include <string>
#include <string_view>

namespace cadrillo::text {

// A number in decimal notation: an optional "+" or "-", digits with an optional
// fraction ("15.5", "96", ".5", "2."), an optional exponent ("1e-05"), nothing else
// (no blanks, no "inf" or "nan", no hexadecimal). Independent of the C locale. A value
// too large for a double gives infinity, one too small zero, each with its sign.
std::optional<double> parseDecimalNumber(std::string_view text);

// The shortest text without an exponent that parseDecimalNumber reads back as the same
// finite value: 7 is "7", 15.5 is "15.5", 1e-05 is "0.00001", -0.0 is "-0".
std::string formatDecimalNumber(double value);

}  // namespace cadrillo::text
