#pragma once

// One beat of a tab measure: a duration and the notes struck together on it (none: a
// rest), with its beat effects, an optional chord name and the words of its file line
// that were not understood.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/tabs/TabDuration.h"
#include "core/tabs/TabNote.h"
#include "core/tabs/TabTechnique.h"

namespace cadrillo {

// A word of a beat line that was not understood, kept to be written back.
struct TabExtra {
    std::string word;
    // The string of the note read before it on the line, or of a second note word of one
    // string read before it; none when it came first.
    std::optional<int> afterString;

    friend bool operator==(const TabExtra&, const TabExtra&) = default;
};

struct TabBeat {
    TabDuration duration;
    // At most one per string, by string number, string 1 first.
    std::vector<TabNote> notes;
    std::vector<TabExtra> extras;
    // Each at most once, palm mute before let ring.
    std::vector<TabBeatEffect> effects;
    std::optional<std::string> chord;

    TabBeat() = default;
    // Notes sorted by string (stable); effects once each, in declaration order.
    explicit TabBeat(TabDuration duration, std::vector<TabNote> notes = {},
                     std::vector<TabExtra> extras = {},
                     const std::vector<TabBeatEffect>& effects = {},
                     std::optional<std::string> chord = std::nullopt);

    static std::vector<TabBeatEffect> canonical(const std::vector<TabBeatEffect>& effects);

    bool isRest() const { return notes.empty(); }
    bool has(TabBeatEffect effect) const;
    // The first note on the string, or null.
    const TabNote* note(int string) const;
    // Every note on the string removed, the given one added, notes sorted again.
    void setNote(const std::optional<TabNote>& note, int string);

    friend bool operator==(const TabBeat&, const TabBeat&) = default;
};

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::TabBeat> {
    std::size_t operator()(const cadrillo::TabBeat& beat) const noexcept;
};
