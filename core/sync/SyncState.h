#pragma once

// The planner's view of the stored state: how far the change feed was applied and
// what both sides agreed on, by sync path. JSON keys "lastSeq" and "files", required.

#include <cstdint>
#include <map>
#include <string>

#include "core/model/JSONValue.h"
#include "core/sync/SyncedFile.h"

namespace cadrillo {

struct SyncState {
    std::int64_t lastSeq = 0;
    std::map<std::string, SyncedFile> files;

    static SyncState fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const SyncState&, const SyncState&) = default;
};

}  // namespace cadrillo
