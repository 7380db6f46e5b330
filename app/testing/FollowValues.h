#pragma once

// Timed chords and lyric lines as the follow lanes' tests write them.

#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/model/ChordSpan.h"
#include "core/model/LyricLineTiming.h"

namespace cadrillo::testsupport {

inline ChordSpan span(double start, double end, std::string chord, bool fixed = false) {
    return {Seconds(start), Seconds(end), std::move(chord), std::nullopt, fixed};
}

// The words spread evenly over the line, none of them heard.
inline LyricLineTiming line(std::string text, double start, double end) {
    LyricLineTiming timing;
    timing.start = Seconds(start);
    timing.end = Seconds(end);
    std::istringstream words(text);
    std::vector<std::string> each{std::istream_iterator<std::string>(words), {}};
    for (std::size_t k = 0; k < each.size(); ++k)
        timing.words.push_back(Seconds(start + (end - start) * static_cast<double>(k) /
                                                   static_cast<double>(each.size())));
    timing.heard.assign(timing.words.size(), false);
    timing.line = std::move(text);
    return timing;
}

}  // namespace cadrillo::testsupport
