#pragma once

// How far a move-in into one destination library got: ".sync/movein.json" there.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/model/JSONValue.h"

namespace cadrillo {

struct MoveInCheckpoint {
    static constexpr std::string_view fileName = "movein.json";

    int version = 1;
    std::vector<std::string> copied;             // source paths already copied
    std::map<std::string, std::string> skipped;  // source path -> the runner's reason

    // All three keys are required.
    static MoveInCheckpoint fromJSON(const JSONValue& value);
    // `copied` sorted.
    JSONValue toJSON() const;

    // A fresh checkpoint when the file is missing; a damaged one throws.
    static MoveInCheckpoint load(const std::filesystem::path& destinationRoot);
    // Pretty-printed with sorted keys and every "/" escaped.
    static void save(const std::filesystem::path& destinationRoot,
                     const MoveInCheckpoint& checkpoint);

    friend bool operator==(const MoveInCheckpoint&, const MoveInCheckpoint&) = default;
};

}  // namespace cadrillo
