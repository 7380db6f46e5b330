// Techniques, bends, beat effects, chord names, section labels and repeat marks.

#include <algorithm>

#include "core/tabs/TabEditing.h"
#include "core/tabs/TabEditingSupport.h"
#include "core/text/TextLines.h"
#include "core/text/Unicode.h"

namespace cadrillo {

using namespace TabEditingSupport;

namespace {

// The string must have a note in that beat, as the search result is dereferenced unchecked.
// Callers here take their refs from selectedNotes on the same state. The reference points into the
// state's own vector, so edits through it change the state.
TabNote& noteAt(TabState& s, const TabNoteRef& ref) {
    auto& notes = beatAt(s, ref.measure, ref.beat).notes;
    return *std::find_if(notes.begin(), notes.end(),
                         [&](const TabNote& n) { return n.string == ref.string; });
}

void removeTechnique(TabNote& note, TabTechnique t) {
    std::erase(note.techniques, t);
}

void removeBends(TabNote& note) {
    std::erase_if(note.techniques, TabTechniques::isBend);
}

// Where the technique is appended does not matter, because canonical rebuilds the list in its
// fixed order and drops duplicates.
void addTechnique(TabNote& note, TabTechnique t) {
    note.techniques.push_back(t);
    note.techniques = TabNote::canonical(note.techniques);
}

}  // namespace

TabState TabEditing::toggleTechnique(const TabState& state, TabTechnique technique) {
    TabState s = state.normalized();
    const auto selected = selectedNotes(s);
    if (selected.empty()) return s;
    // A mixed selection counts as not having the technique, so the first toggle gives it to all
    // selected notes and only the next one takes it away.
    const bool allHave = std::all_of(selected.begin(), selected.end(), [&](const TabNoteRef& r) {
        return noteAt(s, r).has(technique);
    });
    for (const auto& ref : selected) {
        TabNote& note = noteAt(s, ref);
        // Removing first serves both directions: when all had it the work ends here, otherwise it
        // is added afresh below.
        removeTechnique(note, technique);
        if (allHave) continue;
        // The bend kinds exclude each other, so a new bend replaces whichever one the note had.
        if (TabTechniques::isBend(technique)) removeBends(note);
        addTechnique(note, technique);
    }
    return s;
}

TabState TabEditing::cycleBend(const TabState& state) {
    TabState s = state.normalized();
    const auto selected = selectedNotes(s);
    if (selected.empty()) return s;
    std::optional<TabTechnique> next;
    // The first selected note decides the step for the whole selection, which therefore ends up
    // with one common bend. The order is none, half, full, release, none; after release next stays
    // empty and setBend clears the bends.
    const auto current = noteAt(s, selected.front()).bend();
    if (!current) {
        next = TabTechnique::bendHalf;
    } else if (*current == TabTechnique::bendHalf) {
        next = TabTechnique::bendFull;
    } else if (*current == TabTechnique::bendFull) {
        next = TabTechnique::bendRelease;
    }
    return setBend(s, next);
}

TabState TabEditing::setBend(const TabState& state, std::optional<TabTechnique> bend) {
    TabState s = state.normalized();
    // A technique that is no bend leaves the notes as they were; an absent one passes on and
    // removes the bends.
    if (bend && !TabTechniques::isBend(*bend)) return s;
    for (const auto& ref : selectedNotes(s)) {
        TabNote& note = noteAt(s, ref);
        removeBends(note);
        if (bend) addTechnique(note, *bend);
    }
    return s;
}

TabState TabEditing::toggleEffect(const TabState& state, TabBeatEffect effect) {
    TabState s = state.normalized();
    const auto selected = selectedBeats(s);
    // Same rule as for techniques: if even one selected beat lacks the effect, all of them get it.
    const bool anyLacks = std::any_of(selected.begin(), selected.end(), [&](const TabBeatRef& r) {
        return !beatAt(s, r.first, r.second).has(effect);
    });
    for (const auto& [m, b] : selected) {
        auto& effects = beatAt(s, m, b).effects;
        std::erase(effects, effect);
        if (anyLacks) effects.push_back(effect);
        effects = TabBeat::canonical(effects);
    }
    return s;
}

TabState TabEditing::setChord(const TabState& state, std::optional<std::string_view> text) {
    TabState s = state.normalized();
    std::string chord;
    // The pieces are joined without a separator, so "C maj7" is stored as "Cmaj7". No text, or
    // nothing but whitespace, removes the chord.
    if (text)
        for (auto piece : text::whitespaceSeparated(*text))
            chord += piece;
    auto& target = cursorBeat(s).chord;
    if (chord.empty()) {
        target.reset();
    } else {
        target = std::move(chord);
    }
    return s;
}

TabState TabEditing::setSection(const TabState& state, std::optional<std::string_view> text) {
    TabState s = state.normalized();
    std::string joined;
    if (text)
        for (auto line : TextLines::splitAtLineBreaks(*text)) {
            // Skipping empty lines keeps double spaces out of the label: "Verse", an empty line
            // and "2" become "Verse 2".
            if (line.empty()) continue;
            if (!joined.empty()) joined += ' ';
            joined += line;
        }
    const auto label = text::trimSpaces(joined);
    auto& target = measureAt(s, s.cursor.measure).section;
    // A label of spaces only is empty after trimming and removes the section instead of storing a
    // blank one.
    if (label.empty()) {
        target.reset();
    } else {
        target = std::string(label);
    }
    return s;
}

TabState TabEditing::toggleRepeatStart(const TabState& state) {
    TabState s = state.normalized();
    auto& m = measureAt(s, s.cursor.measure);
    m.repeatStart = !m.repeatStart;
    return s;
}

TabState TabEditing::toggleRepeatEnd(const TabState& state) {
    TabState s = state.normalized();
    auto& end = measureAt(s, s.cursor.measure).repeatEnd;
    if (end) {
        end.reset();
    } else {
        // A new repeat end starts at the smallest count, the passage played twice.
        end = 2;
    }
    return s;
}

TabState TabEditing::setRepeatTimes(const TabState& state, std::int64_t count) {
    TabState s = state.normalized();
    // This also creates a repeat end where the measure had none; it cannot remove one. The count
    // is clamped before the cast to int, so 1 becomes 2 and 20 becomes 8.
    measureAt(s, s.cursor.measure).repeatEnd =
        static_cast<int>(std::clamp<std::int64_t>(count, 2, 8));
    return s;
}

}  // namespace cadrillo
