/*
 * Reads and writes a song's reference to a tab file, filling gaps from the file name.
 */
#include "core/model/TabPartRef.h"

#include "core/model/RecordCoding.h"
#include "core/model/Take.h"

namespace cadrillo {

TabPartRef TabPartRef::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    TabPartRef tab;
    tab.file = r.require<std::string>("file");
    // Derived from the file name, so that a record without an id gets the same one at each
    // reading.
    tab.id = r.optional<UUID>("id").value_or(stableUUID("tab:" + tab.file));
    tab.title = r.optional<std::string>("title").value_or(fileNameWithoutExtension(tab.file));
    tab.unknownFields = r.unknownFields(ownKeys);
    return tab;
}

JSONValue TabPartRef::toJSON() const {
    RecordWriter w;
    w.set("id", id);
    w.set("title", title);
    w.set("file", file);
    w.setUnknown(unknownFields, ownKeys);
    return std::move(w).finish();
}

}  // namespace cadrillo
