/*
 * Reads and writes a PartSource as a JSON object; a record without "firstBar" fails instead of
 * taking the member's default of 1.
 */
#include "core/model/PartSource.h"

#include "core/model/RecordCoding.h"

namespace cadrillo {

PartSource PartSource::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    return PartSource{r.require<UUID>("take"), r.require<std::string>("source"),
                      r.require<std::int64_t>("firstBar")};
}

JSONValue PartSource::toJSON() const {
    RecordWriter w;
    w.set("take", take);
    w.set("source", source);
    w.set("firstBar", firstBar);
    return std::move(w).finish();
}

}  // namespace cadrillo
