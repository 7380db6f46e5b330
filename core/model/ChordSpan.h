#pragma once

// A chord followed on a take, in seconds on the take's own audio timeline.
// A stored span has start >= 0, start < end and a chord name.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "core/model/JSONValue.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

struct ChordSpan {
    Seconds start{0};
    Seconds end{0};
    std::string chord;
    std::optional<std::string> shape;
    bool fixed = false;  // placed by hand; later follows keep it

    // Throws DecodingError for a missing or mistyped "start", "end" or "chord" and
    // "not a chord span" when the values break the invariant.
    static ChordSpan fromJSON(const JSONValue& value);
    JSONValue toJSON() const;
    // The fields, written by a RecordWriter or a RecordPrinter (RecordCoding.h).
    template <class Writer>
    typename Writer::Result writeFields(Writer w) const;

    friend bool operator==(const ChordSpan&, const ChordSpan&) = default;
};

}  // namespace cadrillo

// Over every field, as equality.
template <>
struct std::hash<cadrillo::ChordSpan> {
    std::size_t operator()(const cadrillo::ChordSpan& span) const noexcept;
};
