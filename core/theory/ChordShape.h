#pragma once

// How a chord is fingered: one fret per string, lowest string first; none is a muted
// string, 0 the open string. Frets count from the capo.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/theory/Tuning.h"

namespace cadrillo {

class ChordSymbol;

struct ChordShape {
    std::vector<std::optional<int>> frets;

    static constexpr int maxFret = 24;

    // "x32010" (one character per string) or "x 10 12 12 11 10"; 4 to 10 strings, each
    // "x"/"X" or a fret 0 to 24 with an optional sign.
    static std::optional<ChordShape> parse(std::string_view text);
    // Frets and "x" joined by single spaces.
    std::string text() const;

    // MIDI notes of the played strings, in string order; strings beyond the tuning are
    // ignored.
    std::vector<int> pitches(const Tuning& tuning, int capo = 0) const;

    struct Window {
        int firstFret = 1;
        int fretCount = 5;
        friend bool operator==(const Window&, const Window&) = default;
    };
    // The frets a chord diagram shows.
    Window diagramWindow() const;

    bool isAllMuted() const;

    friend bool operator==(const ChordShape&, const ChordShape&) = default;
};

// Built-in guitar shapes in standard tuning, keyed by ChordSymbol::libraryKey.
namespace ChordShapeLibrary {

std::optional<ChordShape> shape(const ChordSymbol& chord);
// The shape to finger for a sounding chord behind a capo; standard tuning only.
std::optional<ChordShape> shape(std::string_view chordName, const Tuning& tuning,
                                std::optional<int> capo = std::nullopt);

}  // namespace ChordShapeLibrary

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::ChordShape> {
    std::size_t operator()(const cadrillo::ChordShape& s) const noexcept {
        std::size_t h = s.frets.size();
        for (const auto& f : s.frets)
            h = h * 31 + (f ? static_cast<std::size_t>(*f) + 1 : 0);
        return h;
    }
};
