/*
 * Reads and writes a part's velocity offset, transposition and dynamics as a JSON record. Reading
 * brings out-of-range numbers into range and replaces unusable ones with a default. Dynamics
 * travel as text, either "fixed" or a percentage in digits, and an absent percentage stands for
 * fixed.
 */
#include "core/model/PartExpression.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "core/model/RecordCoding.h"

namespace cadrillo {

namespace {

const std::array<PartExpression::Dynamics, 12> dynamicsChoices{
    {{400}, {300}, {200}, {150}, {125}, {100}, {88}, {75}, {66}, {50}, {25}, {std::nullopt}}};

// A whole number of any size, clamped; none for anything else.
std::optional<std::int64_t> clampedWhole(const RecordReader& r, std::string_view key, double lo,
                                         double hi) {
    auto d = r.optional<double>(key);
    // 2.5 is refused, and so is NaN, which differs from itself. Clamping before the cast keeps
    // huge values convertible: with limits -99 and 99, 250 gives 99.
    if (!d || *d != std::trunc(*d)) return std::nullopt;
    return static_cast<std::int64_t>(std::clamp(*d, lo, hi));
}

// Decimal digits with an optional sign; a value too large for 64 bits still clamps.
std::int64_t percentFromText(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        // The sign is removed because from_chars accepts none for an unsigned number.
        digits.remove_prefix(1);
    }
    if (digits.empty()) return 100;
    for (char c : digits)
        if (c < '0' || c > '9') return 100;
    std::uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (ec == std::errc::result_out_of_range) return negative ? 0 : 400;
    if (ec != std::errc() || end != digits.data() + digits.size()) return 100;
    if (negative) return 0;
    return static_cast<std::int64_t>(std::min<std::uint64_t>(magnitude, 400));
}

}  // namespace

std::string PartExpression::Dynamics::label() const {
    if (!percentage) return "Fixed";
    return std::to_string(*percentage) + "%";
}

std::span<const PartExpression::Dynamics> PartExpression::Dynamics::choices() {
    return dynamicsChoices;
}

PartExpression PartExpression::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    PartExpression e;
    e.velocityOffset = clampedWhole(r, "velocityOffset", -99, 99).value_or(0);
    e.transpose = clampedWhole(r, "transpose", -48, 48).value_or(0);
    // Without this text the default dynamics stay.
    if (auto text = r.optional<std::string>("dynamics"))
        e.dynamics =
            *text == "fixed" ? Dynamics::fixed() : Dynamics::percent(percentFromText(*text));
    return e;
}

JSONValue PartExpression::toJSON() const {
    RecordWriter w;
    w.set("velocityOffset", velocityOffset);
    w.set("dynamics",
          dynamics.percentage ? std::to_string(*dynamics.percentage) : std::string("fixed"));
    w.set("transpose", transpose);
    return std::move(w).finish();
}

}  // namespace cadrillo
