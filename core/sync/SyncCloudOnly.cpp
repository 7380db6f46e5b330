/*
 * Reads and writes one cloud-only record as a JSON object; a missing or mistyped member fails the
 * read instead of becoming a default.
 */
#include "core/sync/SyncCloudOnly.h"

#include "core/model/RecordCoding.h"

namespace cadrillo {

SyncCloudOnly SyncCloudOnly::fromJSON(const JSONValue& value) {
    const RecordReader reader(value);
    return {reader.require<std::string>("hash"), reader.require<std::int64_t>("size")};
}

JSONValue SyncCloudOnly::toJSON() const {
    RecordWriter writer;
    writer.set("hash", hash);
    writer.set("size", size);
    return std::move(writer).finish();
}

}  // namespace cadrillo
