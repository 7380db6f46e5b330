/*
 * Turns a deletion record into JSON bytes and back: encoded goes through toJSON, decode through
 * fromJSON. Both spell out the same keys, so a key renamed in one must be renamed in the other, or
 * a written field is not found again.
 */
#include "core/library/DeletionRecord.h"

#include "core/model/LibraryJSON.h"
#include "core/model/RecordCoding.h"

namespace cadrillo {

DeletionRecord DeletionRecord::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    DeletionRecord record;
    // A failure in these three throws out of the function, so no half-filled record is returned.
    record.title = r.require<std::string>("title");
    record.originalParent = r.require<std::string>("originalParent");
    record.deletedAt = r.require<Date>("deletedAt");
    record.itemName = r.optional<std::string>("itemName");
    record.projectID = r.optional<UUID>("projectID");
    record.albumID = r.optional<UUID>("albumID");
    record.part = r.optional<InstrumentPart>("part");
    record.tab = r.optional<TabPartRef>("tab");
    return record;
}

JSONValue DeletionRecord::toJSON() const {
    RecordWriter w;
    w.set("title", title);
    w.set("originalParent", originalParent);
    w.set("deletedAt", deletedAt);
    w.set("itemName", itemName);
    w.set("projectID", projectID);
    w.set("albumID", albumID);
    w.set("part", part);
    w.set("tab", tab);
    // The move gives up the writer, so every field must be set before this.
    return std::move(w).finish();
}

std::string DeletionRecord::encoded() const {
    return makeLibraryJSONEncoder().encode(toJSON());
}

DeletionRecord DeletionRecord::decode(std::string_view bytes) {
    return fromJSON(makeLibraryJSONDecoder().decode(bytes));
}

}  // namespace cadrillo
