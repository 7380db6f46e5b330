#pragma once

// One file found by the scan of a library folder (OfflineCopies::fileStates).

#include <cstdint>
#include <string>

#include "core/model/Date.h"

namespace cadrillo {

struct OfflineFileState {
    // Relative to the scanned folder, "/" between components, no leading "/".
    std::string path;
    // Bytes; 0 when unknown, -1 for a cloud placeholder.
    std::int64_t size = 0;
    // Content modification time; distantPast when unknown.
    Date modified{};
    // False for a cloud placeholder (and for a cloud item not on this computer).
    bool isDownloaded = true;

    friend bool operator==(const OfflineFileState&, const OfflineFileState&) = default;
};

}  // namespace cadrillo
