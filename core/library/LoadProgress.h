#pragma once

#include <string>

namespace cadrillo {

// One report of a library load: the package whose file was just read, that file, and
// how many reports this load has made so far (from 1).
struct LoadProgress {
    std::string item;
    std::string file;
    int count = 0;

    // The item, " — " and the file.
    std::string label() const { return item + " \u2014 " + file; }

    friend bool operator==(const LoadProgress&, const LoadProgress&) = default;
};

}  // namespace cadrillo
