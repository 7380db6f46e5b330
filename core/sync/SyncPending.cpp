/*
 * Turns the record of a refused file into JSON and back, field by field. Both directions spell the
 * same six keys, so a change to one needs the same change in the other. A new key must be read as
 * optional if notes already stored are to load.
 */
#include "core/sync/SyncPending.h"

#include "core/sync/SyncCoding.h"

namespace cadrillo {

SyncPending SyncPending::fromJSON(const JSONValue& value) {
    const RecordReader reader(value);
    SyncPending pending;
    pending.reason = reader.require<std::string>("reason");
    pending.hash = reader.require<std::string>("hash");
    pending.size = reader.require<std::int64_t>("size");
    pending.kind = reader.require<std::string>("kind");
    pending.plan = SyncCoding::optionalField<std::string>(reader, "plan");
    pending.clash = SyncCoding::optionalField<std::string>(reader, "clash");
    return pending;
}

JSONValue SyncPending::toJSON() const {
    RecordWriter writer;
    writer.set("reason", reason);
    writer.set("hash", hash);
    writer.set("size", size);
    writer.set("kind", kind);
    writer.set("plan", plan);
    writer.set("clash", clash);
    return std::move(writer).finish();
}

}  // namespace cadrillo
