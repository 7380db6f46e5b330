#pragma once

// One item listed in "Recently Deleted": its wrapper folder, the deleted file or folder
// inside it, and what the wrapper's "deleted.json" says about it. Handed back to
// restore and purge as listed.

#include <filesystem>
#include <optional>
#include <string>

#include "core/model/Date.h"
#include "core/model/InstrumentPart.h"
#include "core/model/TabPartRef.h"
#include "core/model/UUID.h"

namespace cadrillo {

struct DeletedItem {
    std::filesystem::path wrapper;
    std::filesystem::path itemURL;
    std::string title;
    // The former parent folder below the library root, "" for the root, as stored.
    std::string originalParent;
    Date deletedAt{};
    std::optional<UUID> projectID;
    std::optional<UUID> albumID;
    std::optional<InstrumentPart> part;
    std::optional<TabPartRef> tab;
    // The wrapper folder's name, which tells items apart in lists.
    std::string id;

    friend bool operator==(const DeletedItem&, const DeletedItem&) = default;
};

}  // namespace cadrillo
