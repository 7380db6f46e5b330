#pragma once

// A tonic with a mode.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/model/EnumCoding.h"
#include "core/theory/PitchClass.h"

namespace cadrillo {

class ChordSymbol;

struct MusicalKey {
    enum class Mode { major, minor };

    PitchClass tonic;
    Mode mode = Mode::major;

    // "Db major", "G# minor". Also the text form.
    std::string name() const;
    std::string description() const { return name(); }

    // A key text such as "Am", "F# minor", "cmin", "Eb major"; none for anything else.
    static std::optional<MusicalKey> parse(std::string_view text);

    // The 24 keys: tonics ascending, major before minor on each tonic.
    static const std::array<MusicalKey, 24>& all();

    // Half steps above the tonic that belong to the key; minor holds both sevenths.
    std::span<const int> scaleDegrees() const;
    bool containsDegree(int halfStepsAboveTonic) const;

    // Every note of the chord, its bass included, lies in the key.
    bool isDiatonic(const ChordSymbol& chord) const;
    // Roman numeral of the chord's root, counted on the tonic's major scale.
    std::string numeral(const ChordSymbol& chord) const;

    MusicalKey parallel() const;
    MusicalKey transposed(int halfSteps) const;

    friend bool operator==(const MusicalKey&, const MusicalKey&) = default;
};

template <>
struct EnumNames<MusicalKey::Mode> {
    static constexpr std::array<std::pair<MusicalKey::Mode, std::string_view>, 2> cases{
        {{MusicalKey::Mode::major, "major"}, {MusicalKey::Mode::minor, "minor"}}};
};

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::MusicalKey> {
    std::size_t operator()(const cadrillo::MusicalKey& k) const noexcept {
        return std::hash<int>{}(k.tonic.value() * 2 + static_cast<int>(k.mode));
    }
};
