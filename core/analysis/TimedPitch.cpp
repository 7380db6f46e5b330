/*
 * Converts a note's span and pitch to and from a JSON record, using the same three keys in both
 * directions.
 */
#include "core/analysis/TimedPitch.h"

#include "core/model/RecordCoding.h"

namespace cadrillo {

TimedPitch TimedPitch::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    return {r.require<Seconds>("start"), r.require<Seconds>("end"),
            r.require<std::int64_t>("pitch")};
}

JSONValue TimedPitch::toJSON() const {
    RecordWriter w;
    w.set("start", start);
    w.set("end", end);
    w.set("pitch", pitch);
    return std::move(w).finish();
}

}  // namespace cadrillo
