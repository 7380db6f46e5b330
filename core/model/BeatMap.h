#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/model/EnumCoding.h"
#include "core/model/JSONValue.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

// The beat grid of one take: the time of every beat in the take's audio file (seconds),
// which beat starts bar 1, where the grid came from and whether bar one was set by hand.
// Every map that exists has at least two finite, strictly increasing times and a
// barOne inside them; decoding and make() keep that.
struct BeatMap {
    enum class Origin { drums, take, click };

    std::vector<Seconds> times;  // from the start of the take's file
    std::int64_t barOne = 0;     // index into times
    Origin origin = Origin::take;
    bool movedByHand = false;
    JSONObject unknownFields;

    static constexpr std::array<std::string_view, 4> ownKeys{"times", "barOne", "from",
                                                             "movedByHand"};

    // None for fewer than two times, a time that is not finite or not strictly later
    // than the one before; barOne is clamped into the times.
    static std::optional<BeatMap> make(std::vector<Seconds> times, std::int64_t barOne,
                                       Origin origin = Origin::take, bool movedByHand = false);

    // Throws DecodingError for a value that is no beat map ("Not a beat map" when the
    // values break the invariants).
    static BeatMap fromJSON(const JSONValue& value);
    // Times are written rounded to milliseconds; a beat that would then equal the one
    // before it is left out, so the written times stay strictly increasing.
    JSONValue toJSON() const;

    friend bool operator==(const BeatMap&, const BeatMap&) = default;
};

template <>
struct EnumNames<BeatMap::Origin> {
    static constexpr std::array<std::pair<BeatMap::Origin, std::string_view>, 3> cases{{
        {BeatMap::Origin::drums, "drums"},
        {BeatMap::Origin::take, "take"},
        {BeatMap::Origin::click, "click"},
    }};
};

}  // namespace cadrillo
