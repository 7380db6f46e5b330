/*
 * Keeps a beat's notes and effects in one fixed order, looks them up, and hashes a beat. Equality
 * and the hash both go through the lists in order, so beats with the same content match only
 * because the constructor and setNote restore that order; code that writes to the lists directly
 * has to do so itself.
 */
#include "core/tabs/TabBeat.h"

#include <algorithm>

#include "core/tabs/TabHashing.h"

namespace cadrillo {

namespace {

// Stable, so of several notes given for one string the first stays first and is the one note()
// finds.
void sortByString(std::vector<TabNote>& notes) {
    std::stable_sort(notes.begin(), notes.end(),
                     [](const TabNote& a, const TabNote& b) { return a.string < b.string; });
}

}  // namespace

TabBeat::TabBeat(TabDuration duration, std::vector<TabNote> notes, std::vector<TabExtra> extras,
                 const std::vector<TabBeatEffect>& effects, std::optional<std::string> chord)
    : duration(duration),
      notes(std::move(notes)),
      extras(std::move(extras)),
      effects(canonical(effects)),
      chord(std::move(chord)) {
    // The parameter of the same name has already been moved from, so this-> is needed to sort the
    // member.
    sortByString(this->notes);
}

// Walks the full list of effects rather than the input, which gives the order and drops duplicates
// in one pass.
std::vector<TabBeatEffect> TabBeat::canonical(const std::vector<TabBeatEffect>& effects) {
    std::vector<TabBeatEffect> out;
    for (TabBeatEffect e : TabBeatEffects::all)
        if (std::find(effects.begin(), effects.end(), e) != effects.end()) out.push_back(e);
    return out;
}

bool TabBeat::has(TabBeatEffect effect) const {
    return std::find(effects.begin(), effects.end(), effect) != effects.end();
}

const TabNote* TabBeat::note(int string) const {
    for (const auto& n : notes)
        if (n.string == string) return &n;
    return nullptr;
}

// A given note should be on the same string as the argument: only that string is cleared first. No
// note just clears the string.
void TabBeat::setNote(const std::optional<TabNote>& note, int string) {
    std::erase_if(notes, [&](const TabNote& n) { return n.string == string; });
    if (note) notes.push_back(*note);
    sortByString(notes);
}

}  // namespace cadrillo

std::size_t std::hash<cadrillo::TabBeat>::operator()(const cadrillo::TabBeat& beat) const noexcept {
    using cadrillo::tabhash::combine;
    std::size_t seed = std::hash<cadrillo::TabDuration>{}(beat.duration);
    for (const auto& n : beat.notes)
        combine(seed, n);
    for (const auto& e : beat.extras) {
        combine(seed, e.word);
        // No string counts as -1 here; a clash with a real -1 would only cost speed, since
        // equality still compares the optionals.
        combine(seed, e.afterString.value_or(-1));
    }
    for (auto e : beat.effects)
        combine(seed, static_cast<int>(e));
    combine(seed, beat.chord.has_value());
    if (beat.chord) combine(seed, *beat.chord);
    return seed;
}
