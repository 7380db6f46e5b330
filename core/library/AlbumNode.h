#pragma once

// An album folder as loaded, its songs in the album's track order.

#include <filesystem>
#include <string>
#include <vector>

#include "core/library/SongNode.h"
#include "core/model/AlbumMeta.h"
#include "core/model/ChecklistDocument.h"
#include "core/model/UUID.h"

namespace cadrillo {

struct AlbumNode {
    std::filesystem::path url;
    AlbumMeta meta;
    std::vector<SongNode> songs;
    ChecklistProgress checklist;
    // The record did not decode and `meta` holds the folder's defaults.
    bool isDamaged = false;

    const UUID& id() const { return meta.id; }
    const std::string& title() const { return meta.title; }

    friend bool operator==(const AlbumNode&, const AlbumNode&) = default;
};

}  // namespace cadrillo
