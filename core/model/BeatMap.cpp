#include "core/model/BeatMap.h"

#include <algorithm>
#include <cmath>

#include "core/model/RecordCoding.h"
#include "core/model/UserError.h"

namespace cadrillo {

std::optional<BeatMap> BeatMap::make(std::vector<Seconds> times, std::int64_t barOne, Origin origin,
                                     bool movedByHand) {
    if (times.size() < 2) return std::nullopt;
    for (std::size_t i = 0; i < times.size(); ++i) {
        if (!std::isfinite(times[i].value())) return std::nullopt;
        // Written as a negated "greater than" so that a NaN fails too.
        if (i > 0 && !(times[i] > times[i - 1])) return std::nullopt;
    }
    auto last = static_cast<std::int64_t>(times.size()) - 1;
    BeatMap map;
    map.times = std::move(times);
    map.barOne = std::clamp<std::int64_t>(barOne, 0, last);
    map.origin = origin;
    map.movedByHand = movedByHand;
    return map;
}

BeatMap BeatMap::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    auto times = r.require<std::vector<Seconds>>("times");
    auto barOne = r.require<std::int64_t>("barOne");
    auto origin = r.get("from", Origin::take);
    auto moved = r.get("movedByHand", false);
    auto map = make(std::move(times), barOne, origin, moved);
    if (!map) throw DecodingError("Not a beat map");
    map->unknownFields = r.unknownFields(ownKeys);
    return std::move(*map);
}

namespace {

// To whole milliseconds, halves away from zero. Values too large to scale are whole
// already and stay as they are.
double roundedToMilliseconds(double t) {
    double scaled = t * 1000;
    if (!std::isfinite(scaled)) return t;
    return std::round(scaled) / 1000;
}

}  // namespace

JSONValue BeatMap::toJSON() const {
    JSONArray written;
    written.reserve(times.size());
    std::int64_t writtenBarOne = barOne;
    double previous = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        double t = roundedToMilliseconds(times[i].value());
        if (i > 0 && t <= previous) {
            // Two beats closer than a millisecond: keep the first, and keep bar one on
            // the beat it named.
            if (static_cast<std::int64_t>(i) <= barOne) --writtenBarOne;
            continue;
        }
        written.emplace_back(t);
        previous = t;
    }
    RecordWriter w;
    w.set("times", JSONValue(std::move(written)));
    w.set("barOne", writtenBarOne);
    w.set("from", origin);
    if (movedByHand) w.set("movedByHand", true);
    w.setUnknown(unknownFields, ownKeys);
    return std::move(w).finish();
}

}  // namespace cadrillo
