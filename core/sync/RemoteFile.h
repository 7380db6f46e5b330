#pragma once

// The service's record of one path, also one entry of its change feed. Read strictly:
// every key but "hash" is required with its type; a missing or null "hash" is none,
// and none is written by leaving the key out.

#include <cstdint>
#include <optional>
#include <string>

#include "core/model/JSONValue.h"

namespace cadrillo {

struct RemoteFile {
    std::string path;
    std::int64_t version = 0;  // the path's current version on the service
    std::optional<std::string> hash;
    std::int64_t size = 0;
    std::string kind;      // the path's sync kind
    bool deleted = false;  // a tombstone: the path was deleted at this version
    std::int64_t seq = 0;  // position in the account's change feed

    static RemoteFile fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const RemoteFile&, const RemoteFile&) = default;
};

}  // namespace cadrillo
