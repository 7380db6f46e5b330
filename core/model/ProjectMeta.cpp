/*
 * Reads and writes the project record, where "id" alone is required and the other fields have
 * fallbacks.
 */
#include "core/model/ProjectMeta.h"

#include "core/model/PackageMeta.h"
#include "core/model/RecordCoding.h"

namespace cadrillo {

// Checked at compile time, so a change that breaks what PackageMeta asks of this type stops the
// build here.
static_assert(PackageMeta<ProjectMeta>);

ProjectMeta ProjectMeta::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    ProjectMeta meta;
    meta.id = r.require<UUID>("id");
    meta.formatVersion = r.get<std::int64_t>("formatVersion", 1);
    meta.title = r.get<std::string>("title", "Untitled");
    meta.albumOrder = r.get<std::vector<UUID>>("albumOrder", {});
    meta.artFile = r.optional<std::string>("artFile");
    return meta;
}

JSONValue ProjectMeta::toJSON() const {
    RecordWriter w;
    w.set("formatVersion", formatVersion);
    w.set("id", id);
    w.set("title", title);
    w.set("albumOrder", albumOrder);
    w.set("artFile", artFile);
    return std::move(w).finish();
}

}  // namespace cadrillo
