#include "core/model/TimeSignature.h"

#include <charconv>

#include "core/model/RecordCoding.h"

namespace cadrillo {

namespace {

// An optional sign, then decimal digits only, fitting 64 signed bits.
std::optional<std::int64_t> parseWhole(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    for (char c : s)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    constexpr std::uint64_t maxPositive = static_cast<std::uint64_t>(INT64_MAX);
    if (!negative && magnitude > maxPositive) return std::nullopt;
    if (negative && magnitude > maxPositive + 1) return std::nullopt;
    if (negative) return magnitude == maxPositive + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    return static_cast<std::int64_t>(magnitude);
}

}  // namespace

bool TimeSignature::isValid() const {
    bool unitOK = unit == 1 || unit == 2 || unit == 4 || unit == 8 || unit == 16 || unit == 32;
    return beats >= 1 && beats <= 32 && unitOK;
}

std::string TimeSignature::description() const { return std::to_string(beats) + "/" + std::to_string(unit); }

std::optional<TimeSignature> TimeSignature::parse(std::string_view text) {
    auto slash = text.find('/');
    if (slash == std::string_view::npos || text.find('/', slash + 1) != std::string_view::npos) return std::nullopt;
    auto b = parseWhole(text.substr(0, slash));
    auto u = parseWhole(text.substr(slash + 1));
    if (!b || !u) return std::nullopt;
    TimeSignature t{*b, *u};
    if (!t.isValid()) return std::nullopt;
    return t;
}

TimeSignature TimeSignature::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    return TimeSignature{r.require<std::int64_t>("beats"), r.require<std::int64_t>("unit")};
}

JSONValue TimeSignature::toJSON() const {
    RecordWriter w;
    w.set("beats", beats);
    w.set("unit", unit);
    return std::move(w).finish();
}

}  // namespace cadrillo
