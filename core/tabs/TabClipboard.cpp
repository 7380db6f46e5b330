// Copy, cut, paste and duplicate.

#include <algorithm>

#include "core/tabs/TabEditing.h"
#include "core/tabs/TabEditingSupport.h"

namespace cadrillo {

using namespace TabEditingSupport;

namespace {

// Inserts the clip at the cursor, which may stand one past the last beat of its measure
// or one past the last measure, and selects what was inserted.
TabState pasteAt(TabState s, const TabClip& clip) {
    // An empty clip changes no beats and leaves the selection as it was, apart from making the
    // state valid.
    if (clip.empty()) return s.normalized();
    const int string = s.cursor.string;
    auto& measures = s.part.measures;
    if (const auto* beats = std::get_if<TabClip::Beats>(&clip.content)) {
        const int m = std::clamp(s.cursor.measure, 0, static_cast<int>(measures.size()) - 1);
        auto& into = measures[static_cast<std::size_t>(m)].beats;
        // A beat number equal to the measure's size is allowed and appends the clip to that
        // measure.
        const int b = std::clamp(s.cursor.beat, 0, static_cast<int>(into.size()));
        into.insert(into.begin() + b, beats->begin(), beats->end());
        // Two beats pasted at beat 1 become beats 1 and 2, so the anchor goes to 1 and the cursor
        // to 1 + 2 - 1 = 2.
        s.anchor = TabCursor{m, b, string};
        s.cursor = TabCursor{m, b + static_cast<int>(beats->size()) - 1, string};
    } else {
        const auto& pasted = std::get<TabClip::Measures>(clip.content);
        const int m = std::clamp(s.cursor.measure, 0, static_cast<int>(measures.size()));
        measures.insert(measures.begin() + m, pasted.begin(), pasted.end());
        const int lastMeasure = m + static_cast<int>(pasted.size()) - 1;
        s.anchor = TabCursor{m, 0, string};
        s.cursor = TabCursor{
            lastMeasure,
            static_cast<int>(measures[static_cast<std::size_t>(lastMeasure)].beats.size()) - 1,
            string};
    }
    s.normalize();
    return s;
}

}  // namespace

TabClip TabEditing::copy(const TabState& state) {
    const TabState s = state.normalized();
    // A selection that runs from the first beat of a measure to the last beat of the same or a
    // later one is copied as measures, so pasting it inserts measures instead of adding beats to
    // one. Without an anchor the clip holds just the cursor's beat.
    if (s.anchor && coversWholeMeasures(s)) {
        const auto range = *selectedRange(s);
        const int first = position(s, range.first).first, last = position(s, range.second).first;
        return TabClip::measures(
            {s.part.measures.begin() + first, s.part.measures.begin() + last + 1});
    }
    TabClip::Beats beats;
    for (const auto& [m, b] : selectedBeats(s))
        beats.push_back(
            s.part.measures[static_cast<std::size_t>(m)].beats[static_cast<std::size_t>(b)]);
    return TabClip::beats(std::move(beats));
}

std::pair<TabState, TabClip> TabEditing::cut(const TabState& state, const TimeSignature& meter) {
    // Both calls read the original state, so the clip still holds the beats that the first result
    // has lost.
    return {removeSelection(state, meter), copy(state)};
}

TabState TabEditing::paste(const TabState& state, const TabClip& clip) {
    return pasteAt(state.normalized(), clip);
}

// Without a selection the cursor's whole measure is repeated and the cursor moves to the start of
// the repeat. With one, the copy goes right after the upper end and becomes the new selection.
TabState TabEditing::duplicate(const TabState& state) {
    TabState s = state.normalized();
    if (!s.anchor) {
        auto& measures = s.part.measures;
        const TabMeasure copied = measures[static_cast<std::size_t>(s.cursor.measure)];
        measures.insert(measures.begin() + s.cursor.measure + 1, copied);
        s.cursor.measure += 1;
        s.cursor.beat = 0;
        return s;
    }
    const TabClip clip = copy(s);
    const auto [m, b] = position(s, selectedRange(s)->second);
    // With beats 1 and 2 of a measure selected, the copy goes in at beat 3, which may be one past
    // the measure's end. That is why pasteAt is called directly: paste would normalize the state
    // first, before the insertion makes that place exist.
    s.cursor.measure = clip.holdsMeasures() ? m + 1 : m;
    s.cursor.beat = clip.holdsMeasures() ? 0 : b + 1;
    s.anchor.reset();
    return pasteAt(std::move(s), clip);
}

}  // namespace cadrillo
