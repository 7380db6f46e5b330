/*
 * Turns the applied feed position and the agreed files into a JSON object and back; reading throws
 * a DecodingError when "files" is absent and leaves its contents to SyncCoding.
 */
#include "core/sync/SyncState.h"

#include "core/sync/SyncCoding.h"

namespace cadrillo {

SyncState SyncState::fromJSON(const JSONValue& value) {
    const RecordReader reader(value);
    const JSONValue* files = reader.value("files");
    if (!files) throw DecodingError("required key \"files\" is missing");
    return {reader.require<std::int64_t>("lastSeq"), SyncCoding::readMap<SyncedFile>(*files)};
}

JSONValue SyncState::toJSON() const {
    RecordWriter writer;
    writer.set("lastSeq", lastSeq);
    writer.set("files", SyncCoding::writeMap(files));
    return std::move(writer).finish();
}

}  // namespace cadrillo
