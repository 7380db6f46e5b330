#pragma once

// Shared steps of the tab editing operations; not part of the area's interface.

#include <cstddef>

#include "core/tabs/TabEditing.h"

namespace cadrillo::TabEditingSupport {

inline TabMeasure& measureAt(TabState& s, int m) {
    return s.part.measures[static_cast<std::size_t>(m)];
}

inline TabBeat& beatAt(TabState& s, int m, int b) {
    return measureAt(s, m).beats[static_cast<std::size_t>(b)];
}

inline TabBeat& cursorBeat(TabState& s) {
    return beatAt(s, s.cursor.measure, s.cursor.beat);
}

// A beat without notes, extras, effects or chord.
inline TabBeat restBeat(const TabDuration& duration) {
    return TabBeat(duration);
}

// An anchor is set, the lower selected beat opens its measure and the upper one closes
// its measure.
bool coversWholeMeasures(const TabState& state);

// The cursor at the flat number, keeping its string.
void moveTo(TabState& state, std::int64_t flat);

}  // namespace cadrillo::TabEditingSupport
