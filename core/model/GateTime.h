#pragma once

// A part's gate-time setting as the sidecar stores it: "fixed:n", "percent:n" or "legato".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cadrillo {

struct GateTime {
    enum class Kind { fixed, percent, legato };

    Kind kind = Kind::legato;
    std::int64_t amount = 0;  // ticks at 960 per quarter (fixed) or percent; 0 for legato

    // Every note lasts n ticks (at least 1).
    static GateTime fixed(std::int64_t ticks) { return {Kind::fixed, ticks < 1 ? 1 : ticks}; }
    // Every note lasts n percent of its played length (1...200).
    static GateTime percent(std::int64_t n) {
        return {Kind::percent, n < 1 ? 1 : n > 200 ? 200 : n};
    }
    // Every note lasts until the next later note starts.
    static GateTime legato() { return {Kind::legato, 0}; }

    std::string text() const;
    // None for any text of no known form; letter case matters.
    static std::optional<GateTime> parse(std::string_view text);

    friend bool operator==(const GateTime&, const GateTime&) = default;
};

}  // namespace cadrillo
