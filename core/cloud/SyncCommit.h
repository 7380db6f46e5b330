#pragma once

// What the service made of a commit. A refusal is an answer, not an error.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/sync/RemoteFile.h"

namespace cadrillo {

struct SyncCommit {
    struct Ok {
        std::int64_t version = 0;  // the path's new version
        friend bool operator==(const Ok&, const Ok&) = default;
    };
    struct Conflict {
        std::optional<RemoteFile> current;  // none when the reply carried no usable record
        friend bool operator==(const Conflict&, const Conflict&) = default;
    };
    struct Refused {
        std::string error;                 // the service's code, or "status " + the status
        std::optional<std::string> clash;  // the path the reply named
        friend bool operator==(const Refused&, const Refused&) = default;
    };

    std::variant<Ok, Conflict, Refused> outcome;

    friend bool operator==(const SyncCommit&, const SyncCommit&) = default;
};

}  // namespace cadrillo
