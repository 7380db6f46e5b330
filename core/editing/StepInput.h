#pragma once

// The settings of step entry: the length of each step, dotted or triplet, the loudness of
// the notes, and chord mode.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "core/model/TimeUnits.h"

namespace cadrillo {

struct StepInput {
    // Raw value: quarter notes.
    enum class Length { whole, half, quarter, eighth, sixteenth, thirtySecond, sixtyFourth };
    // Raw value: the notes' velocity.
    enum class Dynamic : int {
        ppp = 16,
        pp = 32,
        p = 48,
        mp = 64,
        mf = 80,
        f = 96,
        ff = 112,
        fff = 127
    };

    Length length = Length::sixteenth;
    bool dotted = false;
    bool triplet = false;
    Dynamic dynamic = Dynamic::mf;
    bool chord = false;  // chord mode: every key on one spot until it is turned off

    static constexpr std::array<Length, 7> allLengths{
        Length::whole,     Length::half,         Length::quarter,    Length::eighth,
        Length::sixteenth, Length::thirtySecond, Length::sixtyFourth};
    static constexpr std::array<Dynamic, 8> allDynamics{Dynamic::ppp, Dynamic::pp, Dynamic::p,
                                                        Dynamic::mp,  Dynamic::mf, Dynamic::f,
                                                        Dynamic::ff,  Dynamic::fff};

    // The step: the length, × 1.5 when dotted, then × 2/3 when triplet.
    QuarterNotes quarters() const;

    // The case of exactly that raw value, or none.
    static std::optional<Length> lengthFromRawValue(QuarterNotes quarters);
    static std::optional<Dynamic> dynamicFromRawValue(int velocity);

    friend bool operator==(const StepInput&, const StepInput&) = default;
};

QuarterNotes rawValue(StepInput::Length length);
// "1/1", "1/2", ... "1/64".
std::string_view label(StepInput::Length length);

int rawValue(StepInput::Dynamic dynamic);
// The case name: "ppp" ... "fff".
std::string_view label(StepInput::Dynamic dynamic);

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::StepInput> {
    std::size_t operator()(const cadrillo::StepInput& s) const noexcept {
        std::size_t h = static_cast<std::size_t>(s.length);
        h = h * 31 + static_cast<std::size_t>(s.dynamic);
        return h * 8 + (s.dotted ? 4u : 0u) + (s.triplet ? 2u : 0u) + (s.chord ? 1u : 0u);
    }
};
