#pragma once

// A file kept only in the cloud; its local file is an empty placeholder. JSON keys
// "hash" and "size", both required.

#include <cstdint>
#include <string>

#include "core/model/JSONValue.h"

namespace cadrillo {

struct SyncCloudOnly {
    std::string hash;
    std::int64_t size = 0;

    static SyncCloudOnly fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const SyncCloudOnly&, const SyncCloudOnly&) = default;
};

}  // namespace cadrillo
