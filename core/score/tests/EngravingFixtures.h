/*
 * Turns nested lists of plain event values into a score reading from the inside out: readingOf
 * builds each staff through measureOf, which builds each event through eventOf. Starts and lengths
 * are taken as given, so the caller must supply events that fit their measure. The page queries
 * return copies of the matching items in page order.
 */
#pragma once

// Score readings written event by event for engraving and export tests, and small
// queries on an engraved page.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/score/ScoreLayout.h"
#include "core/score/ScorePage.h"
#include "core/score/ScoreReading.h"

namespace cadrillo::testsupport {

struct EventSpec {
    std::int64_t start = 0;
    NoteValue value = NoteValue::quarter;
    std::vector<std::int64_t> pitches;  // none: a rest
    bool tied = false;
    std::int64_t dots = 0;
    bool triplet = false;
};

inline ScoreEvent eventOf(const EventSpec& s) {
    ScoreEvent e;
    e.start = ScoreTicks(s.start);
    e.value = s.value;
    e.dots = s.dots;
    e.triplet = s.triplet;
    e.pitches = s.pitches;
    e.tiedToNext = s.tied;
    std::int64_t length = ticks(s.value).value();
    // The dot is applied before the triplet, and the multiplication comes before the division so
    // that whole numbers do not round 2 / 3 to zero. A quarter of 48 ticks lasts 72 with one dot
    // and 32 as a triplet.
    if (s.dots > 0) length += length / 2;
    if (s.triplet) length = length * 2 / 3;
    e.ticks = ScoreTicks(length);
    // Each pitch needs its own source list at the same index. The numbers restart at 0 in every
    // event, so they do not identify a note across the score.
    for (std::size_t i = 0; i < s.pitches.size(); ++i)
        e.sources.push_back({static_cast<std::int64_t>(i)});
    return e;
}

// The value stays whole in every meter and only the ticks follow the bar: the default 192 is a 4/4
// bar, and 3/4 would pass 144.
inline ScoreEvent wholeMeasureRest(std::int64_t barTicks = 192) {
    ScoreEvent e;
    e.ticks = ScoreTicks(barTicks);
    e.value = NoteValue::whole;
    e.measureRest = true;
    return e;
}

using MeasureSpec = std::vector<EventSpec>;

inline ScoreMeasure measureOf(const MeasureSpec& events) {
    ScoreMeasure m;
    for (const auto& s : events)
        m.events.push_back(eventOf(s));
    return m;
}

// One staff per entry, one measure per inner entry.
inline ScoreReading readingOf(const std::vector<std::vector<MeasureSpec>>& staves) {
    ScoreReading r;
    for (const auto& staff : staves) {
        std::vector<ScoreMeasure> measures;
        for (const auto& m : staff)
            measures.push_back(measureOf(m));
        r.staves.push_back(std::move(measures));
    }
    return r;
}

// n measures holding only a whole-measure rest.
inline std::vector<ScoreMeasure> restMeasures(std::size_t n, std::int64_t barTicks = 192) {
    ScoreMeasure m;
    m.events.push_back(wholeMeasureRest(barTicks));
    return std::vector<ScoreMeasure>(n, m);
}

inline std::vector<ScoreGlyph> glyphsOf(const ScorePage& page, ScoreSymbol symbol) {
    std::vector<ScoreGlyph> out;
    // Glyphs store code points, so the symbol is translated before comparing.
    for (const auto& g : page.glyphs)
        if (g.symbol == ScoreSymbols::codePoint(symbol)) out.push_back(g);
    return out;
}

inline std::vector<ScoreLine> linesOf(const ScorePage& page, ScoreLine::Kind kind) {
    std::vector<ScoreLine> out;
    for (const auto& l : page.lines)
        if (l.kind == kind) out.push_back(l);
    return out;
}

inline std::vector<ScoreText> textsOf(const ScorePage& page, ScoreText::Kind kind) {
    std::vector<ScoreText> out;
    for (const auto& t : page.texts)
        if (t.kind == kind) out.push_back(t);
    return out;
}

}  // namespace cadrillo::testsupport
