#pragma once

// An upload the service refused (or a file of the service's that cannot be written
// here), kept so that it is not sent again while nothing
// changed. "plan" and "clash" may be missing; every other key is required.

#include <cstdint>
#include <optional>
#include <string>

#include "core/model/JSONValue.h"

namespace cadrillo {

struct SyncPending {
    // "space", "too-big", "case-clash" or "not-found"; "cannot-write-here" for a file from
    // the service that this computer cannot hold (its hash and size are the service's).
    std::string reason;
    std::string hash;  // of the local file when it was refused
    std::int64_t size = 0;
    std::string kind;
    std::optional<std::string> plan;   // the account's plan with a "space" refusal
    std::optional<std::string> clash;  // the path a "case-clash" refusal clashed with

    static SyncPending fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const SyncPending&, const SyncPending&) = default;
};

}  // namespace cadrillo
