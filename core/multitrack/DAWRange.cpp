/*
 * Carries a range to and from JSON as its start and end, with no check on their order.
 */
#include "core/multitrack/DAWRange.h"

#include "core/model/RecordCoding.h"

namespace cadrillo {

DAWRange DAWRange::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    return {r.require<QuarterNotes>("start"), r.require<QuarterNotes>("end")};
}

JSONValue DAWRange::toJSON() const {
    RecordWriter w;
    w.set("start", start);
    w.set("end", end);
    return std::move(w).finish();
}

}  // namespace cadrillo
