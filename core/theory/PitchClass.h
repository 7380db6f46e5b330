#pragma once

// One of the twelve notes of the octave, octave ignored. C = 0 ... B = 11.

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace cadrillo {

class PitchClass {
  public:
    constexpr PitchClass() = default;
    // Any whole number, taken modulo 12 and made non-negative (-1 is B, 12 is C).
    constexpr explicit PitchClass(int number) : value_(((number % 12) + 12) % 12) {}

    constexpr int value() const { return value_; }

    // General names: C C# D Eb E F F# G Ab A Bb B. Also the text form.
    std::string_view name() const;
    // Every black key with a sharp: C# D# F# G# A#.
    std::string_view sharpName() const;
    // Tonics of minor keys: as name() but G# for 8.
    std::string_view minorName() const;
    std::string description() const { return std::string(name()); }

    constexpr PitchClass transposed(int halfSteps) const {
        return PitchClass(value_ + halfSteps % 12);
    }
    // Half steps going up from `other` to this one, 0 to 11.
    constexpr int interval(PitchClass from) const {
        return PitchClass(value_ - from.value_).value_;
    }

    // A note name read at the start of a text: a capital letter C to B and at most two
    // accidentals ("#", "♯", "b", "♭").
    struct Prefix;
    static std::optional<Prefix> parsePrefix(std::string_view text);
    // The note named by the whole text, spaces and tabs around it ignored.
    static std::optional<PitchClass> parse(std::string_view text);

    friend constexpr bool operator==(PitchClass, PitchClass) = default;
    friend constexpr auto operator<=>(PitchClass, PitchClass) = default;

  private:
    int value_ = 0;
};

struct PitchClass::Prefix {
    PitchClass pitchClass;
    std::size_t length = 0;  // characters (grapheme clusters) read
    std::size_t bytes = 0;   // UTF-8 bytes read
};

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::PitchClass> {
    std::size_t operator()(cadrillo::PitchClass p) const noexcept {
        return std::hash<int>{}(p.value());
    }
};
