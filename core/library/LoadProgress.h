#pragma once

// One report of a library load, made just before the file is read.

#include <cstdint>
#include <functional>
#include <string>

namespace cadrillo {

struct LoadProgress {
    // The title of the package being read.
    std::string item;
    // "project.json", "album.json", "song.json" or "checklist.md".
    std::string file;
    // The reports of this load so far, from 1.
    std::int64_t count = 0;

    // The item, " — " and the file.
    std::string label() const { return item + " \u2014 " + file; }

    friend bool operator==(const LoadProgress&, const LoadProgress&) = default;
};

using LoadProgressCallback = std::function<void(const LoadProgress&)>;

}  // namespace cadrillo
