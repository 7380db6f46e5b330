#pragma once

// One entry of the change feed: a RemoteFile whose keys sit in the entry itself, and
// the service's optional update time.

#include <optional>

#include "core/model/JSONValue.h"
#include "core/sync/RemoteFile.h"

namespace cadrillo {

struct SyncChange {
    RemoteFile file;
    std::optional<double> updatedAt;

    // Throws DecodingError when the record does not read or "updatedAt" is no number.
    static SyncChange fromJSON(const JSONValue& value);

    friend bool operator==(const SyncChange&, const SyncChange&) = default;
};

}  // namespace cadrillo
