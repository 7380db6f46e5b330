#pragma once

// A project folder as loaded: its albums in the project's album order and the songs
// lying directly in it, by title. A project has no checklist.

#include <filesystem>
#include <string>
#include <vector>

#include "core/library/AlbumNode.h"
#include "core/library/SongNode.h"
#include "core/model/ProjectMeta.h"
#include "core/model/UUID.h"

namespace cadrillo {

struct ProjectNode {
    std::filesystem::path url;
    ProjectMeta meta;
    std::vector<AlbumNode> albums;
    std::vector<SongNode> unsorted;
    // The record did not decode and `meta` holds the folder's defaults.
    bool isDamaged = false;

    const UUID& id() const { return meta.id; }
    const std::string& title() const { return meta.title; }

    friend bool operator==(const ProjectNode&, const ProjectNode&) = default;
};

}  // namespace cadrillo
