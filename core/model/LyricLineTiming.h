#pragma once

// A lyric line followed on a take, in seconds on the take's own audio timeline.
// A stored line has 0 <= start <= end, at least one word time, one heard flag per word
// time, and a line of at least one word.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/model/JSONValue.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

struct LyricLineTiming {
    std::string line;
    Seconds start{0};
    Seconds end{0};
    std::vector<Seconds> words;  // start of each word
    std::vector<bool> heard;     // per word: matched to a recognised word
    bool fixed = false;          // placed by hand; later follows keep it

    // Throws DecodingError for a missing or mistyped "line", "start", "end" or "words"
    // and "not a lyric timing" when the values break the invariant.
    static LyricLineTiming fromJSON(const JSONValue& value);
    JSONValue toJSON() const;
    // The fields, written by a RecordWriter or a RecordPrinter (RecordCoding.h).
    template <class Writer>
    typename Writer::Result writeFields(Writer w) const;

    friend bool operator==(const LyricLineTiming&, const LyricLineTiming&) = default;
};

}  // namespace cadrillo

// Over every field, the lists element by element, as equality.
template <>
struct std::hash<cadrillo::LyricLineTiming> {
    std::size_t operator()(const cadrillo::LyricLineTiming& timing) const noexcept;
};
