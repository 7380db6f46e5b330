#pragma once

// A project, album or song folder found by sync, with the id of its record.

#include <string>
#include <vector>

#include "core/model/UUID.h"
#include "core/sync/SyncState.h"

namespace cadrillo {

struct SyncPackage {
    std::string path;  // below the library root, "/" between components
    UUID id;

    friend bool operator==(const SyncPackage&, const SyncPackage&) = default;
};

// One folder move below the library root.
struct PackageMove {
    std::string from;
    std::string to;

    friend bool operator==(const PackageMove&, const PackageMove&) = default;
};

// The folder moves of one sync pass: those to make before files are planned, those
// that put folders back after the pass, and the agreed state carried along the moves.
struct SyncRelocation {
    std::vector<PackageMove> moves;
    std::vector<PackageMove> putBack;
    SyncState state;

    friend bool operator==(const SyncRelocation&, const SyncRelocation&) = default;
};

}  // namespace cadrillo
