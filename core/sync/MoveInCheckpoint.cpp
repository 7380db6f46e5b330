/*
 * Turns a checkpoint into JSON and back, and keeps it as a note in the destination library's sync
 * folder. save goes through toJSON and load through fromJSON, so a key added to one has to be
 * added to the other. No error is caught here: a failure to decode reaches the caller of load.
 */
#include "core/sync/MoveInCheckpoint.h"

#include <algorithm>

#include "core/model/LibraryJSON.h"
#include "core/model/RecordCoding.h"
#include "core/model/UserError.h"
#include "core/sync/SyncFolder.h"

namespace cadrillo {

MoveInCheckpoint MoveInCheckpoint::fromJSON(const JSONValue& value) {
    const RecordReader reader(value);
    MoveInCheckpoint checkpoint;
    checkpoint.version = reader.require<int>("version");
    checkpoint.copied = reader.require<std::vector<std::string>>("copied");
    const JSONValue* skipped = reader.value("skipped");
    // An empty object passes; a missing key or another JSON type throws before the loop below
    // dereferences the pointer.
    if (!skipped || !skipped->asObject())
        throw DecodingError("required key \"skipped\" is missing or not an object");
    for (const auto& [path, reason] : *skipped->asObject()) {
        if (!reason.asString()) throw DecodingError("a skipped reason is not a string");
        checkpoint.skipped.emplace(path, *reason.asString());
    }
    return checkpoint;
}

JSONValue MoveInCheckpoint::toJSON() const {
    // Sorts a copy, so the checkpoint keeps its own order; one read back can therefore compare
    // unequal to the one saved.
    std::vector<std::string> sorted = copied;
    std::sort(sorted.begin(), sorted.end());
    JSONObject reasons;
    for (const auto& [path, reason] : skipped)
        reasons.emplace(path, JSONValue(reason));
    RecordWriter writer;
    writer.set("version", version);
    writer.set("copied", sorted);
    writer.set("skipped", JSONValue(std::move(reasons)));
    return std::move(writer).finish();
}

MoveInCheckpoint MoveInCheckpoint::load(const std::filesystem::path& destinationRoot) {
    const auto bytes = SyncFolder(destinationRoot).readNote(fileName);
    if (!bytes) return {};
    return fromJSON(makeLibraryJSONDecoder().decode(*bytes));
}

void MoveInCheckpoint::save(const std::filesystem::path& destinationRoot,
                            const MoveInCheckpoint& checkpoint) {
    const std::string text =
        LibraryJSONEncoder({.pretty = true, .escapeSlashes = true}).encode(checkpoint.toJSON());
    SyncFolder(destinationRoot).writeNote(fileName, text);
}

}  // namespace cadrillo
