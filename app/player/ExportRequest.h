#pragma once

// Takes of songs to export as audio files. A new id presents a new export sheet.

#include <string>
#include <utility>
#include <vector>

#include "core/library/SongNode.h"
#include "core/model/Take.h"
#include "core/model/UUID.h"

namespace cadrillo {

struct ExportRequest {
    UUID id;
    std::string title;
    std::vector<std::pair<SongNode, Take>> songs;
    // File names begin with a two-digit number in the given order.
    bool numbered = false;

    friend bool operator==(const ExportRequest&, const ExportRequest&) = default;
};

}  // namespace cadrillo
