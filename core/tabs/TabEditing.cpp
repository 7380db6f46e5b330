/*
 * Numbers the beats of a tab, works out what is selected, and moves the cursor, extends the
 * selection and types frets. Selections and moves go through flat beat numbers that run across
 * measures: flatIndex turns a place into a number, position turns it back. The editing functions
 * work on a normalized copy and return it, while the query functions index the state as given and
 * so rely on its cursor and anchor being valid.
 */
#include "core/tabs/TabEditing.h"

#include <algorithm>

#include "core/tabs/TabEditingSupport.h"

namespace cadrillo {

using namespace TabEditingSupport;

// Only the two ends are looked at, since the measures between them are selected in full anyway. In
// a measure of four beats, beats 0 to 3 count as whole and beats 0 to 2 don't.
bool TabEditingSupport::coversWholeMeasures(const TabState& s) {
    const auto range = TabEditing::selectedRange(s);
    if (!range) return false;
    const auto [lm, lb] = TabEditing::position(s, range->first);
    const auto [um, ub] = TabEditing::position(s, range->second);
    const auto upperBeats = s.part.measures[static_cast<std::size_t>(um)].beats.size();
    return lb == 0 && static_cast<std::size_t>(ub) + 1 == upperBeats;
}

// Leaves the string and the anchor alone, so callers decide whether the move keeps the selection.
void TabEditingSupport::moveTo(TabState& s, std::int64_t flat) {
    const auto [m, b] = TabEditing::position(s, flat);
    s.cursor.measure = m;
    s.cursor.beat = b;
}

std::int64_t TabEditing::beatCount(const TabState& s) {
    std::int64_t n = 0;
    for (const auto& m : s.part.measures)
        n += static_cast<std::int64_t>(m.beats.size());
    return n;
}

// Adds the beats of the measures before this one. With measures of 4 and 3 beats, measure 1, beat
// 2 is 4 + 2 = 6; position gets back by taking 4 from 6 and finding 2 within the second measure.
std::int64_t TabEditing::flatIndex(const TabState& s, std::int64_t measure, std::int64_t beat) {
    std::int64_t n = beat;
    const auto before =
        std::clamp<std::int64_t>(measure, 0, static_cast<std::int64_t>(s.part.measures.size()));
    for (std::int64_t i = 0; i < before; ++i)
        n += static_cast<std::int64_t>(s.part.measures[static_cast<std::size_t>(i)].beats.size());
    return n;
}

TabBeatRef TabEditing::position(const TabState& s, std::int64_t flat) {
    std::int64_t rest = std::max<std::int64_t>(flat, 0);
    const auto& measures = s.part.measures;
    for (std::size_t m = 0; m < measures.size(); ++m) {
        const auto n = static_cast<std::int64_t>(measures[m].beats.size());
        if (rest < n) return {static_cast<int>(m), static_cast<int>(rest)};
        rest -= n;
    }
    // The test lowers the unsigned index after comparing it, so the loop visits measure 0 and
    // stops without wrapping round.
    for (std::size_t m = measures.size(); m-- > 0;)
        if (!measures[m].beats.empty())
            return {static_cast<int>(m), static_cast<int>(measures[m].beats.size()) - 1};
    return {0, 0};
}

std::optional<std::pair<std::int64_t, std::int64_t>> TabEditing::selectedRange(const TabState& s) {
    if (!s.anchor) return std::nullopt;
    const auto a = flatIndex(s, s.anchor->measure, s.anchor->beat);
    const auto c = flatIndex(s, s.cursor.measure, s.cursor.beat);
    // The anchor may lie after the cursor, so the two are put in order; both ends belong to the
    // range.
    return std::pair{std::min(a, c), std::max(a, c)};
}

std::vector<TabBeatRef> TabEditing::selectedBeats(const TabState& s) {
    const auto range = selectedRange(s);
    if (!range) return {{s.cursor.measure, s.cursor.beat}};
    std::vector<TabBeatRef> out;
    // The place is looked up once and then stepped forward, which saves counting from the start of
    // the tab for each beat.
    auto [m, b] = position(s, range->first);
    for (auto f = range->first; f <= range->second; ++f) {
        out.emplace_back(m, b);
        if (static_cast<std::size_t>(++b) >=
            s.part.measures[static_cast<std::size_t>(m)].beats.size()) {
            b = 0;
            // Skip measures without beats; a normalized state has none.
            do {
                ++m;
            } while (static_cast<std::size_t>(m) < s.part.measures.size() &&
                     s.part.measures[static_cast<std::size_t>(m)].beats.empty());
            if (static_cast<std::size_t>(m) >= s.part.measures.size()) break;
        }
    }
    return out;
}

std::vector<TabNoteRef> TabEditing::selectedNotes(const TabState& s) {
    std::vector<TabNoteRef> out;
    if (!s.anchor) {
        const auto& beat = s.part.measures[static_cast<std::size_t>(s.cursor.measure)]
                               .beats[static_cast<std::size_t>(s.cursor.beat)];
        if (beat.note(s.cursor.string))
            out.push_back({s.cursor.measure, s.cursor.beat, s.cursor.string});
        return out;
    }
    for (const auto& [m, b] : selectedBeats(s))
        for (const auto& n :
             s.part.measures[static_cast<std::size_t>(m)].beats[static_cast<std::size_t>(b)].notes)
            out.push_back({m, b, n.string});
    return out;
}

TabState TabEditing::moveString(const TabState& state, int delta) {
    TabState s = state.normalized();
    const long target = static_cast<long>(s.cursor.string) + delta;
    // The upper bound is at least 1 even for a part without strings, because clamp needs its
    // bounds in order.
    s.cursor.string =
        static_cast<int>(std::clamp<long>(target, 1, std::max(s.part.stringCount(), 1)));
    s.anchor.reset();
    return s;
}

// Moving past the end adds one rest however large the step is: with 8 beats, the cursor on beat 7
// and a step of 3, the target is 10, but one beat is added and the cursor lands on it. Moves
// before the start stop at beat 0.
TabState TabEditing::moveBeat(const TabState& state, int delta, const TimeSignature& meter) {
    TabState s = state.normalized();
    const auto target = flatIndex(s, s.cursor.measure, s.cursor.beat) + delta;
    s.anchor.reset();
    if (target < beatCount(s)) {
        moveTo(s, std::max<std::int64_t>(target, 0));
        return s;
    }
    TabMeasure& last = s.part.measures.back();
    if (last.ticks() < TabMeasure::fullTicks(tabMeter(meter))) {
        last.beats.push_back(restBeat(s.duration));
    } else {
        TabMeasure added;
        added.beats.push_back(restBeat(s.duration));
        s.part.measures.push_back(std::move(added));
    }
    // Reads the last measure anew, because adding a measure may have moved the others and left the
    // reference above dangling.
    s.cursor.measure = static_cast<int>(s.part.measures.size()) - 1;
    s.cursor.beat = static_cast<int>(s.part.measures.back().beats.size()) - 1;
    return s;
}

TabState TabEditing::extendSelection(const TabState& state, int delta) {
    TabState s = state.normalized();
    // The anchor has to be set before the cursor moves, as it marks where the selection starts.
    // Unlike moveBeat, the move stops at the last beat and doesn't lengthen the tab.
    if (!s.anchor) s.anchor = s.cursor;
    const auto f = flatIndex(s, s.cursor.measure, s.cursor.beat) + delta;
    moveTo(s, std::clamp<std::int64_t>(f, 0, beatCount(s) - 1));
    return s;
}

TabState TabEditing::moveCursor(const TabState& state, const TabCursor& target, bool extending) {
    TabState s = state.normalized();
    if (extending) {
        if (!s.anchor) s.anchor = s.cursor;
    } else {
        s.anchor.reset();
    }
    s.cursor = target;
    // The target comes from the caller and may not exist in the tab, so the state is made valid a
    // second time.
    s.normalize();
    return s;
}

TabState TabEditing::selectAll(const TabState& state) {
    TabState s = state.normalized();
    s.anchor = TabCursor{0, 0, s.cursor.string};
    moveTo(s, beatCount(s) - 1);
    return s;
}

// Typing 1 and then 2 gives fret 12. After 2 and 5 the joined 25 is above 24, so 5 replaces the 2.
// A digit after fret 12 starts afresh, since only a fret up to 9 can take a second digit.
TabState TabEditing::typeDigit(const TabState& state, int digit, Seconds time) {
    TabState s = state.normalized();
    if (digit < 0 || digit > 9) return s;
    int fret = digit;
    if (const auto& last = s.lastTyped;
        last && last->cursor == s.cursor && last->fret <= 9 &&
        // Both ends of the window count, whatever the
        // rounding of the clock's seconds.
        (time - last->time).value() <= typingWindow.value() + 1e-9) {
        const int joined = last->fret * 10 + digit;
        if (joined <= maxFret) fret = joined;
    }
    // Puts in a new note rather than changing the fret of the old one, so nothing else of the old
    // note carries over.
    cursorBeat(s).setNote(TabNote(s.cursor.string, fret), s.cursor.string);
    s.anchor.reset();
    // Records the joined fret, not the digit, which is what stops a third digit from joining a
    // fret above 9.
    s.lastTyped = TabTyped{s.cursor, fret, time};
    return s;
}

std::string_view TabUndoNames::changeLength(TabLengthChange change) {
    switch (change) {
        case TabLengthChange::dot:
            return "Dot";
        case TabLengthChange::triplet:
            return "Triplet";
        // Longer and shorter leave the switch to share the general name below.
        case TabLengthChange::longer:
        case TabLengthChange::shorter:
            break;
    }
    return "Change Length";
}

std::string_view TabUndoNames::technique(TabTechnique technique) {
    return TabTechniques::label(technique);
}

std::string_view TabUndoNames::effect(TabBeatEffect effect) {
    return TabBeatEffects::label(effect);
}

}  // namespace cadrillo
