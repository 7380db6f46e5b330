#pragma once

// What both sides last agreed on for a path: the service's version and the content
// hash both hold. JSON keys "version" and "hash", both required.

#include <cstdint>
#include <string>

#include "core/model/JSONValue.h"

namespace cadrillo {

struct SyncedFile {
    std::int64_t version = 0;
    std::string hash;

    static SyncedFile fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const SyncedFile&, const SyncedFile&) = default;
};

}  // namespace cadrillo
