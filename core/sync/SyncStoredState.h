#pragma once

// The content of "state.json": whose notes these are, how far the change feed was
// taken in, and what both sides last agreed on. "account" may be missing.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "core/model/JSONValue.h"
#include "core/sync/SyncState.h"
#include "core/sync/SyncedFile.h"

namespace cadrillo {

struct SyncStoredState {
    std::optional<std::string> account;
    std::int64_t lastSeq = 0;
    std::map<std::string, SyncedFile> files;

    static SyncStoredState fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    SyncState syncState() const { return {lastSeq, files}; }

    friend bool operator==(const SyncStoredState&, const SyncStoredState&) = default;
};

}  // namespace cadrillo
