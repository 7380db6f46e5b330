#pragma once

// Timed chords and lyric lines as the follow lanes' tests write them.

#include <string>
#include <utility>

#include "core/model/ChordSpan.h"
#include "core/model/LyricLineTiming.h"

namespace cadrillo::testsupport {

inline ChordSpan span(double start, double end, std::string chord, bool fixed = false) {
    return {Seconds(start), Seconds(end), std::move(chord), std::nullopt, fixed};
}

inline LyricLineTiming line(std::string text, double start, double end) {
    LyricLineTiming timing;
    timing.line = std::move(text);
    timing.start = Seconds(start);
    timing.end = Seconds(end);
    return timing;
}

}  // namespace cadrillo::testsupport
