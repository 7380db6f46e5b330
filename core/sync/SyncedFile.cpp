/*
 * Converts one agreed version and hash to a JSON object and back; reading asks for both keys
 * through the reader's require.
 */
#include "core/sync/SyncedFile.h"

#include "core/model/RecordCoding.h"

namespace cadrillo {

SyncedFile SyncedFile::fromJSON(const JSONValue& value) {
    const RecordReader reader(value);
    return {reader.require<std::int64_t>("version"), reader.require<std::string>("hash")};
}

JSONValue SyncedFile::toJSON() const {
    RecordWriter writer;
    writer.set("version", version);
    writer.set("hash", hash);
    return std::move(writer).finish();
}

}  // namespace cadrillo
