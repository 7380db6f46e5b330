/*
 * Converts one service record between its JSON object and the struct, using the same seven keys in
 * both directions.
 */
#include "core/sync/RemoteFile.h"

#include "core/sync/SyncCoding.h"

namespace cadrillo {

RemoteFile RemoteFile::fromJSON(const JSONValue& value) {
    const RecordReader reader(value);
    // A failed read throws out of the function, so a half-filled record never reaches the caller
    // and the struct's defaults never stand in for a missing required key.
    RemoteFile file;
    file.path = reader.require<std::string>("path");
    file.version = reader.require<std::int64_t>("version");
    file.hash = SyncCoding::optionalField<std::string>(reader, "hash");
    file.size = reader.require<std::int64_t>("size");
    file.kind = reader.require<std::string>("kind");
    file.deleted = reader.require<bool>("deleted");
    file.seq = reader.require<std::int64_t>("seq");
    return file;
}

JSONValue RemoteFile::toJSON() const {
    RecordWriter writer;
    writer.set("path", path);
    writer.set("version", version);
    writer.set("hash", hash);
    writer.set("size", size);
    writer.set("kind", kind);
    writer.set("deleted", deleted);
    writer.set("seq", seq);
    return std::move(writer).finish();
}

}  // namespace cadrillo
