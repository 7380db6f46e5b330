#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/library/LoadProgress.h"
#include "core/model/UUID.h"

namespace cadrillo {

// What one reading of package folders gathers as it goes: one per load, handed to
// every step by reference.
struct LoadContext {
    // The user's messages, in the order they arose.
    std::vector<std::string> warnings;
    // Every package id met so far, projects, albums and songs together.
    std::unordered_set<UUID> seenIDs;
    // Set when a record could not be read or was missing where one was expected.
    bool stillSyncing = false;
    // Called once per report, before the work it announces; may be empty.
    LoadProgressCallback progress;
    // The reports made so far.
    std::int64_t reportCount = 0;

    // Reports that `file` of the package titled `item` is about to be read.
    void report(const std::string& item, std::string_view file) {
        if (!progress) return;
        ++reportCount;
        progress(LoadProgress{item, std::string(file), reportCount});
    }
};

}  // namespace cadrillo
