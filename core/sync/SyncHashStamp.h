#pragma once

// One entry of the scan's hash cache: valid while the file keeps this size and
// modification time. JSON keys "size", "modifiedMs", "hash", all required.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/model/JSONValue.h"

namespace cadrillo {

struct SyncHashStamp {
    std::int64_t size = 0;
    std::int64_t modifiedMs = 0;
    std::string hash;

    static SyncHashStamp fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const SyncHashStamp&, const SyncHashStamp&) = default;
};

// The hash cache by sync path.
using SyncHashes = std::unordered_map<std::string, SyncHashStamp>;

}  // namespace cadrillo
