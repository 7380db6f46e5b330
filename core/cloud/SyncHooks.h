#pragma once

// What the sync driver tells the application about a pass, and the one thing it asks.
// Each callback may be called from any thread; the driver waits for it to return.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/cloud/CloudMe.h"
#include "core/sync/ArrivingFiles.h"

namespace cadrillo {

struct SyncHooks {
    // About to read or move local files: write out what is still held in memory.
    std::function<void()> beforeScan;
    // Local files were written, moved or removed by sync, in that order.
    std::function<void(const std::vector<std::string>& paths)> changed;
    // The files this pass will deliver; the empty set when nothing is on its way.
    std::function<void(const ArrivingFiles& files)> arriving;
    // A short text naming the account's recordings space at this moment.
    std::function<std::string()> planKey;
    // The service refused an upload of the pass for lack of space.
    std::function<void()> spaceRefused;

    // The plan key of an account: its plan's "used" and "limit" in decimal joined by
    // "/", each 0 when the account, its plan or the value is absent.
    static std::string planKeyOf(const std::optional<CloudMe>& me);
};

}  // namespace cadrillo
