#pragma once

// The open strings of a fretted instrument: MIDI note numbers, lowest string first.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cadrillo {

struct Tuning {
    struct Preset;

    std::vector<int> notes;

    // Bounds of the text form and of adding and removing strings.
    static constexpr int minStrings = 4;
    static constexpr int maxStrings = 10;
    // Bounds kept by shiftString and addingLowerString (MIDI notes).
    static constexpr int lowestNote = 12;
    static constexpr int highestNote = 108;

    // E A D G B E: 40 45 50 55 59 64.
    static const Tuning& standard();
    // The ten built-in tunings in menu order.
    static const std::vector<Preset>& presets();

    // 4 to 10 note names separated by white space, all with an octave number or none.
    static std::optional<Tuning> parse(std::string_view text);
    // The preset's text, the plain names when they read back the same, else names with
    // octaves.
    std::string text() const;
    // The first preset with exactly these notes, or null.
    const Preset* preset() const;

    // That string moved; unchanged when the index or the new note is out of bounds.
    Tuning shiftString(int index, int halfSteps) const;
    // A new lowest string a fourth below (not below lowestNote); none at 0 or 10+ strings.
    std::optional<Tuning> addingLowerString() const;
    // None below 5 strings.
    std::optional<Tuning> removingLowestString() const;

    // "E2" for 40: PitchClass::name and note / 12 - 1.
    static std::string noteName(int midiNote);
    std::vector<std::string> stringNames() const;

    friend bool operator==(const Tuning&, const Tuning&) = default;
};

struct Tuning::Preset {
    std::string name;
    std::string text;
    Tuning tuning;
};

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::Tuning> {
    std::size_t operator()(const cadrillo::Tuning& t) const noexcept {
        std::size_t h = t.notes.size();
        for (int n : t.notes)
            h = h * 131 + static_cast<std::size_t>(n);
        return h;
    }
};
