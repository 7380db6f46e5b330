/*
 * Reads and writes the timing records that PartExtras keeps for sounding notes. Reading is strict,
 * and since PartExtras reads the list as a whole, one bad record empties it.
 */
#include "core/model/PartTimingRecord.h"

#include "core/model/RecordCoding.h"

namespace cadrillo {

namespace {

// Missing or null: none. Present: it must read.
template <class T>
std::optional<T> strictOptional(const RecordReader& r, std::string_view key) {
    if (!r.value(key)) return std::nullopt;
    // A wrong type throws here, where a lenient read would quietly lose the offset and keep the
    // rest of the record.
    return r.require<T>(key);
}

}  // namespace

PartTimingRecord PartTimingRecord::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    PartTimingRecord t;
    t.pitch = r.require<std::uint8_t>("pitch");
    t.start = QuarterNotes(r.require<double>("start"));
    // The inner optional converts to one of QuarterNotes, so none stays none.
    t.quantizeOffset = std::optional<QuarterNotes>(strictOptional<double>(r, "quantizeOffset"));
    t.gateOffset = std::optional<QuarterNotes>(strictOptional<double>(r, "gateOffset"));
    t.velocityOffset = strictOptional<std::int64_t>(r, "velocityOffset");
    t.pitchOffset = strictOptional<std::int64_t>(r, "pitchOffset");
    return t;
}

JSONValue PartTimingRecord::toJSON() const {
    RecordWriter w;
    w.set("pitch", pitch);
    w.set("start", start);
    w.set("quantizeOffset", quantizeOffset);
    w.set("gateOffset", gateOffset);
    w.set("velocityOffset", velocityOffset);
    w.set("pitchOffset", pitchOffset);
    return std::move(w).finish();
}

}  // namespace cadrillo
