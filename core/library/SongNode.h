#pragma once

// A song folder as loaded: its record and what was found beside it. A value; nothing
// here reads the disk.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/model/ChecklistDocument.h"
#include "core/model/InstrumentPart.h"
#include "core/model/LibraryLayout.h"
#include "core/model/SongMeta.h"
#include "core/model/Take.h"
#include "core/model/UUID.h"

namespace cadrillo {

struct SongNode {
    std::filesystem::path url;
    SongMeta meta;
    ChecklistProgress checklist;
    // The record did not decode and `meta` holds the folder's defaults.
    bool isDamaged = false;
    // Names in the "takes" and "parts" folders, hidden ones left out, in listing order.
    std::vector<std::string> takeFiles;
    std::vector<std::string> partFiles;

    const UUID& id() const { return meta.id; }
    const std::string& title() const { return meta.title; }

    // The effective takes: records whose file is present, then takes for files without
    // a record. Worked out on every call.
    std::vector<Take> takes() const;
    // The take named by `currentTakeID`, when it is among the effective takes.
    std::optional<Take> currentTake() const;
    // The part records, in stored order, whose file is in the "parts" folder.
    std::vector<InstrumentPart> parts() const;

    std::filesystem::path takesFolder() const { return LibraryLayout::takesFolder(url); }
    std::filesystem::path partsFolder() const { return LibraryLayout::partsFolder(url); }
    std::filesystem::path tabsFolder() const { return LibraryLayout::tabsFolder(url); }

    friend bool operator==(const SongNode&, const SongNode&) = default;
};

}  // namespace cadrillo
