#pragma once

// A meter as stored: nothing reduces or normalises it (3/4 and 6/8 differ).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/JSONValue.h"

namespace cadrillo {

struct TimeSignature {
    std::int64_t beats = 4;
    std::int64_t unit = 4;

    static const TimeSignature fourFour;
    // The meters the song header offers, in menu order.
    static const std::array<TimeSignature, 7> common;

    // Beats 1 to 32 and a unit of 1, 2, 4, 8, 16 or 32.
    bool isValid() const;
    // "4/4", "12/8"; an invalid value is written the same way ("0/4").
    std::string description() const;
    // The inverse of description() for valid meters; none for anything else.
    static std::optional<TimeSignature> parse(std::string_view text);

    // Both keys required and whole; validity is the holder's test, not the reader's.
    static TimeSignature fromJSON(const JSONValue& value);
    JSONValue toJSON() const;
    // The fields, written by a RecordWriter or a RecordPrinter (RecordCoding.h).
    template <class Writer>
    typename Writer::Result writeFields(Writer w) const;

    friend bool operator==(const TimeSignature&, const TimeSignature&) = default;
};

inline constexpr TimeSignature TimeSignature::fourFour{4, 4};
inline constexpr std::array<TimeSignature, 7> TimeSignature::common{
    {{2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 8}, {7, 8}, {12, 8}}};

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::TimeSignature> {
    std::size_t operator()(const cadrillo::TimeSignature& t) const noexcept {
        return std::hash<std::int64_t>{}(t.beats) * 31 + std::hash<std::int64_t>{}(t.unit);
    }
};
