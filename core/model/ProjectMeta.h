#pragma once

// The record "project.json" of a project folder. Keys it does not know are dropped
// at the next write.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/JSONValue.h"
#include "core/model/LibraryLayout.h"
#include "core/model/UUID.h"

namespace cadrillo {

struct ProjectMeta {
    static constexpr std::string_view fileName = LibraryLayout::projectFileName;
    static constexpr std::string_view folderExtension = LibraryLayout::projectExtension;

    // Written back exactly as read.
    std::int64_t formatVersion = 1;
    UUID id;
    std::string title = "Untitled";
    // The ids of the project's albums in the user's order.
    std::vector<UUID> albumOrder;
    // The art image in the project folder, as stored: check it with
    // FileNaming::isPlainComponent before joining it to a folder.
    std::optional<std::string> artFile;

    ProjectMeta() = default;
    ProjectMeta(UUID id, std::string title) : id(id), title(std::move(title)) {}

    // Requires an object with the text of a UUID under "id"; the order list is read
    // whole (one element that is no UUID empties it); other fields fall back leniently.
    static ProjectMeta fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const ProjectMeta&, const ProjectMeta&) = default;
};

}  // namespace cadrillo
