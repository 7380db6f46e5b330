/*
 * Turns a gate-time setting into its stored text and back. Parsing splits the text at colons and
 * hands the amount to the factories in the header, which clamp it, so an amount out of range still
 * gives a setting: "percent:500" reads as 200 percent.
 */
#include "core/model/GateTime.h"

#include <limits>
#include <vector>

namespace cadrillo {

namespace {

// An optional sign and decimal digits only; very long numbers saturate.
std::optional<std::int64_t> wholeNumber(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max();
    std::int64_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        int digit = c - '0';
        // Tested before multiplying, so n * 10 + digit cannot overflow; once at the limit, n stays
        // there for further digits.
        n = n > (limit - digit) / 10 ? limit : n * 10 + digit;
    }
    return negative ? -n : n;
}

}  // namespace

std::string GateTime::text() const {
    switch (kind) {
        case Kind::fixed:
            return "fixed:" + std::to_string(amount);
        case Kind::percent:
            return "percent:" + std::to_string(amount);
        case Kind::legato:
            break;
    }
    return "legato";
}

std::optional<GateTime> GateTime::parse(std::string_view text) {
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0; start <= text.size();) {
        auto colon = text.find(':', start);
        auto piece = text.substr(
            start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        // Empty pieces are dropped, so "fixed::12" reads as "fixed:12"; pieces past the second are
        // ignored.
        if (!piece.empty()) pieces.push_back(piece);
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    if (pieces.empty()) return std::nullopt;
    // Comes before the check for an amount, as legato needs none.
    if (pieces[0] == "legato") return legato();
    if (pieces.size() < 2) return std::nullopt;
    auto n = wholeNumber(pieces[1]);
    if (!n) return std::nullopt;
    if (pieces[0] == "fixed") return fixed(*n);
    if (pieces[0] == "percent") return percent(*n);
    return std::nullopt;
}

}  // namespace cadrillo
