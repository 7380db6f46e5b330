#pragma once

#include <string>
#include <vector>

#include "core/theory/ChordShape.h"
#include "core/theory/LyricSheetLine.h"

namespace cadrillo {

// A song as the printable lyric sheet takes it.
struct LyricSheetSong {
    struct Shape {
        std::string name;  // the chord name as shown
        ChordShape shape;
        friend bool operator==(const Shape&, const Shape&) = default;
    };

    std::string title;
    std::string byline;
    std::string details;
    std::vector<Shape> shapes;
    std::vector<LyricSheetLine> lines;

    friend bool operator==(const LyricSheetSong&, const LyricSheetSong&) = default;
};

}  // namespace cadrillo
