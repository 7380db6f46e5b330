/*
 * Turns a cache entry into a JSON record and back, under the same key names both ways.
 */
#include "core/sync/SyncHashStamp.h"

#include "core/model/RecordCoding.h"

namespace cadrillo {

SyncHashStamp SyncHashStamp::fromJSON(const JSONValue& value) {
    const RecordReader reader(value);
    // The values fill the struct by position, so they follow the order of its fields.
    return {reader.require<std::int64_t>("size"), reader.require<std::int64_t>("modifiedMs"),
            reader.require<std::string>("hash")};
}

JSONValue SyncHashStamp::toJSON() const {
    RecordWriter writer;
    writer.set("size", size);
    writer.set("modifiedMs", modifiedMs);
    writer.set("hash", hash);
    return std::move(writer).finish();
}

}  // namespace cadrillo
