/*
 * Reads an album's record from JSON and writes it back under the same keys.
 */
#include "core/model/AlbumMeta.h"

#include "core/model/PackageMeta.h"
#include "core/model/RecordCoding.h"

namespace cadrillo {

static_assert(PackageMeta<AlbumMeta>);

AlbumMeta AlbumMeta::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    AlbumMeta meta;
    // The id is the one field a record must have; the others fall back, so a record with only an
    // id reads as "Untitled", version 1.
    meta.id = r.require<UUID>("id");
    meta.formatVersion = r.get<std::int64_t>("formatVersion", 1);
    meta.title = r.get<std::string>("title", "Untitled");
    meta.trackOrder = r.get<std::vector<UUID>>("trackOrder", {});
    meta.artFile = r.optional<std::string>("artFile");
    return meta;
}

JSONValue AlbumMeta::toJSON() const {
    RecordWriter w;
    w.set("formatVersion", formatVersion);
    w.set("id", id);
    w.set("title", title);
    w.set("trackOrder", trackOrder);
    w.set("artFile", artFile);
    return std::move(w).finish();
}

}  // namespace cadrillo
