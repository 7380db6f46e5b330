/*
 * Turns decimal text into a double and back through from_chars and to_chars, which ignore the
 * locale. The parser first scans the whole text to check its form, which keeps out "inf" and
 * "nan", and then converts it.
 */
#include "core/text/DecimalNumber.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace cadrillo::text {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<double> parseDecimalNumber(std::string_view text) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    // from_chars takes no leading "+", so the sign is skipped here and applied at the end.
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) ++i;
    const std::size_t mantissaStart = i;
    std::size_t digits = 0;
    // The power of ten of the first significant digit, to tell overflow from underflow.
    long magnitude = 0;
    bool significant = false, point = false;
    for (; i < text.size() && (isDigit(text[i]) || (text[i] == '.' && !point)); ++i) {
        if (text[i] == '.') {
            point = true;
            continue;
        }
        ++digits;
        if (!significant && text[i] != '0') significant = true;
        // Leading zeros before the point don't count: "123.4" gives 3, "0.001" gives -2.
        if (significant && !point) ++magnitude;
        if (!significant && point) --magnitude;
    }
    if (digits == 0) return std::nullopt;
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        if (i == text.size()) return std::nullopt;
        // The cap keeps a long run of digits from overflowing; from_chars still reads the exponent
        // from the text itself.
        for (; i < text.size() && isDigit(text[i]); ++i)
            exponent = std::min(exponent * 10 + (text[i] - '0'), 100000L);
        if (negativeExponent) exponent = -exponent;
    }
    if (i != text.size()) return std::nullopt;

    double value = 0;
    const char* first = text.data() + mantissaStart;
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // from_chars reports both extremes alike: "1e400" sums to 401 and becomes infinity,
    // "0.001e-400" sums to -402 and becomes zero.
    if (ec == std::errc::result_out_of_range)
        value = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    else if (ec != std::errc() || end != last)
        return std::nullopt;
    return negative ? -value : value;
}

std::string formatDecimalNumber(double value) {
    // Fixed notation needs 309 digits for the largest double and somewhat over 320 characters for
    // the smallest, so both fit.
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc()) return {};
    return std::string(buffer, end);
}

}  // namespace cadrillo::text
