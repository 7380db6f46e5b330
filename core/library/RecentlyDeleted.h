#pragma once

// Recently Deleted: one folder in the library root holding a wrapper folder per
// deletion, named by a random UUID, with the item and its "deleted.json" inside.

#include <optional>
#include <string_view>

#include "core/model/UUID.h"

namespace cadrillo {

namespace RecentlyDeleted {

inline constexpr std::string_view folderName = "Recently Deleted";

}  // namespace RecentlyDeleted

// The project and album that contain an item, as far as their records tell.
struct ContainerIDs {
    std::optional<UUID> projectID;
    std::optional<UUID> albumID;

    friend bool operator==(const ContainerIDs&, const ContainerIDs&) = default;
};

}  // namespace cadrillo
