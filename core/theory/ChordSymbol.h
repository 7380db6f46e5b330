#pragma once

// A chord name read into parts: root, quality, optional bass (never the root) and the
// names to show, as written when parsed and spelled from pitch classes when built.

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/theory/ChordQuality.h"
#include "core/theory/PitchClass.h"

namespace cadrillo {

class ChordSymbol {
  public:
    // Builds a chord from pitch classes, spelling its names: a minor quality names G# as
    // "G#", every other quality as "Ab"; the bass is always spelled like PitchClass::name.
    // A bass equal to the root is dropped.
    ChordSymbol(PitchClass root, ChordQuality quality,
                std::optional<PitchClass> bass = std::nullopt);

    // A root note, a quality suffix and optionally "/" and a bass note; none when any part
    // does not read.
    static std::optional<ChordSymbol> parse(std::string_view text);

    PitchClass root() const { return root_; }
    const ChordQuality& quality() const { return quality_; }
    std::optional<PitchClass> bass() const { return bass_; }
    const std::string& rootName() const { return rootName_; }
    // Present exactly when bass() is.
    const std::optional<std::string>& bassName() const { return bassName_; }

    // rootName + canonical suffix + "/" bassName.
    std::string description() const;
    // Moved by a number of half steps, names spelled afresh.
    ChordSymbol transposed(int halfSteps) const;
    // The root, every interval of the quality and the bass, as values 0 to 11.
    std::set<int> pitchClasses() const;
    // Root value, suffix, "/", bass value or -1: the same however the notes are written.
    std::string libraryKey() const;

    friend bool operator==(const ChordSymbol&, const ChordSymbol&) = default;

  private:
    ChordSymbol() = default;

    PitchClass root_;
    ChordQuality quality_;
    std::optional<PitchClass> bass_;
    std::string rootName_;
    std::optional<std::string> bassName_;
};

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::ChordSymbol> {
    std::size_t operator()(const cadrillo::ChordSymbol& c) const noexcept {
        std::size_t h = std::hash<cadrillo::ChordQuality>{}(c.quality());
        h = h * 31 + std::hash<std::string>{}(c.rootName());
        h = h * 31 + static_cast<std::size_t>(c.root().value());
        h = h * 31 + (c.bass() ? static_cast<std::size_t>(c.bass()->value()) + 1 : 0);
        h = h * 31 + (c.bassName() ? std::hash<std::string>{}(*c.bassName()) : 0);
        return h;
    }
};
