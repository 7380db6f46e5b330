/*
 * Decodes a feed entry by reading the same JSON object twice, once as a RemoteFile and once for
 * the update time.
 */
#include "core/cloud/SyncChange.h"

#include "core/model/RecordCoding.h"
#include "core/sync/SyncCoding.h"

namespace cadrillo {

SyncChange SyncChange::fromJSON(const JSONValue& value) {
    SyncChange change;
    change.file = RemoteFile::fromJSON(value);
    change.updatedAt = SyncCoding::optionalField<double>(RecordReader(value), "updatedAt");
    return change;
}

}  // namespace cadrillo
