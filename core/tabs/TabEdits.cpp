// Deleting, rests, ties, note lengths and measures.

#include <algorithm>

#include "core/tabs/TabEditing.h"
#include "core/tabs/TabEditingSupport.h"

namespace cadrillo {

using namespace TabEditingSupport;

namespace {

// A tab left without measures gets one bar of rests.
void refill(TabState& s, const TimeSignature& meter) {
    if (s.part.measures.empty()) s.part.measures.push_back(TabMeasure::rests(meter));
}

}  // namespace

// Deletion works in two stages on a normalized copy: the first call clears the note on the
// cursor's string, and a later call, once the beat is a rest, takes the beat itself out. With an
// anchor set the whole selection goes through removeSelection instead.
TabState TabEditing::remove(const TabState& state, const TimeSignature& meter) {
    TabState s = state.normalized();
    if (s.anchor) return removeSelection(s, meter);
    TabBeat& beat = cursorBeat(s);
    if (beat.note(s.cursor.string)) {
        beat.setNote(std::nullopt, s.cursor.string);
        return s;
    }
    // A beat that still holds notes on other strings stays, and so does the last beat of the tab.
    if (!beat.isRest() || beatCount(s) < 2) return s;
    auto& measures = s.part.measures;
    auto& beats = measureAt(s, s.cursor.measure).beats;
    beats.erase(beats.begin() + s.cursor.beat);
    // An emptied measure goes with its beat. beats refers into that measure, so it must not be
    // used after this line.
    if (beats.empty()) measures.erase(measures.begin() + s.cursor.measure);
    refill(s, tabMeter(meter));
    // The cursor keeps its numbers and lands on what followed.
    s.normalize();
    return s;
}

TabState TabEditing::removeSelection(const TabState& state, const TimeSignature& meter) {
    TabState s = state.normalized();
    if (coversWholeMeasures(s)) return deleteMeasure(s, meter);
    // The flat number has to be taken before anything is erased, since erasing renumbers the
    // beats. Without a range the cursor's own beat counts as the selection.
    const auto lower =
        selectedRange(s) ? selectedRange(s)->first : flatIndex(s, s.cursor.measure, s.cursor.beat);
    const auto selected = selectedBeats(s);
    // Erasing from back to front keeps the remaining pairs valid: removing beat 1 before beat 3 of
    // the same measure would make 3 point one beat too far.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        auto& beats = measureAt(s, it->first).beats;
        beats.erase(beats.begin() + it->second);
    }
    // Empty measures wait until the loop is over because the pairs hold measure indices.
    std::erase_if(s.part.measures, [](const TabMeasure& m) { return m.beats.empty(); });
    refill(s, tabMeter(meter));
    moveTo(s, lower);
    s.anchor.reset();
    s.normalize();
    return s;
}

TabState TabEditing::rest(const TabState& state) {
    TabState s = state.normalized();
    // Just the notes go; length, chord, effects and kept words stay on the beat.
    for (const auto& [m, b] : selectedBeats(s))
        beatAt(s, m, b).notes.clear();
    return s;
}

TabState TabEditing::tie(const TabState& state) {
    TabState s = state.normalized();
    TabBeat& beat = cursorBeat(s);
    const int string = s.cursor.string;
    if (const TabNote* note = beat.note(string); note && note->tied) {
        // The note lies inside the beat that setNote is about to change, so a copy is altered and
        // handed over.
        TabNote untied = *note;
        untied.tied = false;
        beat.setNote(untied, string);
        return s;
    }
    const auto fret = previousFret(s, s.cursor.measure, s.cursor.beat, string);
    if (!fret) return s;
    beat.setNote(TabNote(string, *fret, true), string);
    return s;
}

TabState TabEditing::changeLength(const TabState& state, TabLengthChange change) {
    TabState s = state.normalized();
    for (const auto& [m, b] : selectedBeats(s)) {
        TabDuration& d = beatAt(s, m, b).duration;
        switch (change) {
            case TabLengthChange::longer:
                // The value is the note's denominator, so halving it lengthens the beat: 8 becomes
                // 4, 2 becomes 1, and 1 stays 1.
                d = TabDuration(d.value >= 4 ? d.value / 2 : 1, d.dotted, d.triplet);
                break;
            case TabLengthChange::shorter:
                d = TabDuration(std::min(d.value * 2, 64), d.dotted, d.triplet);
                break;
            case TabLengthChange::dot:
                d.dotted = !d.dotted;
                break;
            case TabLengthChange::triplet:
                d.triplet = !d.triplet;
                break;
        }
    }
    s.duration = cursorBeat(s).duration;
    return s;
}

TabState TabEditing::insertMeasure(const TabState& state, const TimeSignature& meter) {
    TabState s = state.normalized();
    auto& measures = s.part.measures;
    // The new bar goes in before the cursor's measure and takes over its index, so the cursor
    // stands in the new bar without moving.
    measures.insert(measures.begin() + s.cursor.measure, TabMeasure::rests(tabMeter(meter)));
    s.cursor.beat = 0;
    s.anchor.reset();
    return s;
}

TabState TabEditing::deleteMeasure(const TabState& state, const TimeSignature& meter) {
    TabState s = state.normalized();
    int first = s.cursor.measure, last = s.cursor.measure;
    // A selection widens to every measure it touches, even if it covers a single beat there.
    if (const auto range = selectedRange(s)) {
        first = position(s, range->first).first;
        last = position(s, range->second).first;
    }
    auto& measures = s.part.measures;
    measures.erase(measures.begin() + first, measures.begin() + last + 1);
    refill(s, tabMeter(meter));
    // After refill there is at least one measure, so this cannot go below 0. Deleting measures 3
    // and 4 of five leaves three, and the cursor goes to 2.
    s.cursor.measure = std::min(first, static_cast<int>(measures.size()) - 1);
    s.cursor.beat = 0;
    s.anchor.reset();
    s.normalize();
    return s;
}

std::optional<int> TabEditing::previousFret(const TabState& s, std::int64_t measure,
                                            std::int64_t beat, int string) {
    const auto count = beatCount(s);
    // The search starts one beat before the given place. The first beat of the tab, or a tab
    // without beats, gives a negative number and so no fret.
    auto f = std::min(flatIndex(s, measure, beat) - 1, count - 1);
    if (f < 0) return std::nullopt;
    auto [m, b] = position(s, f);
    for (;;) {
        const auto& beats = s.part.measures[static_cast<std::size_t>(m)].beats;
        for (int i = b; i >= 0; --i)
            if (const TabNote* n = beats[static_cast<std::size_t>(i)].note(string)) return n->fret;
        if (m == 0) return std::nullopt;
        --m;
        // For a measure without beats this is -1, which skips the inner loop and goes on to the
        // measure before.
        b = static_cast<int>(s.part.measures[static_cast<std::size_t>(m)].beats.size()) - 1;
    }
}

}  // namespace cadrillo
