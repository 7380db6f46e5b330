#pragma once

// How the roll's grid step is chosen and what one nudge moves by. Neither is kept between
// rolls; a case's stored form is its name.

#include <array>
#include <string_view>
#include <utility>

#include "core/model/EnumCoding.h"

namespace cadrillo {

enum class RollSnapMode { smart, bar, beat, division, ticks };
enum class RollNudgeValue { bar, beat, division, tick };

template <>
struct EnumNames<RollSnapMode> {
    static constexpr std::array<std::pair<RollSnapMode, std::string_view>, 5> cases{{
        {RollSnapMode::smart, "smart"},
        {RollSnapMode::bar, "bar"},
        {RollSnapMode::beat, "beat"},
        {RollSnapMode::division, "division"},
        {RollSnapMode::ticks, "ticks"},
    }};
};

template <>
struct EnumNames<RollNudgeValue> {
    static constexpr std::array<std::pair<RollNudgeValue, std::string_view>, 4> cases{{
        {RollNudgeValue::bar, "bar"},
        {RollNudgeValue::beat, "beat"},
        {RollNudgeValue::division, "division"},
        {RollNudgeValue::tick, "tick"},
    }};
};

// As the roll's header shows them.
constexpr std::string_view title(RollSnapMode mode) {
    switch (mode) {
        case RollSnapMode::smart:
            return "Smart";
        case RollSnapMode::bar:
            return "Bar";
        case RollSnapMode::beat:
            return "Beat";
        case RollSnapMode::division:
            return "Division";
        case RollSnapMode::ticks:
            return "Ticks";
    }
    return "";
}

constexpr std::string_view title(RollNudgeValue value) {
    switch (value) {
        case RollNudgeValue::bar:
            return "Bar";
        case RollNudgeValue::beat:
            return "Beat";
        case RollNudgeValue::division:
            return "Division";
        case RollNudgeValue::tick:
            return "Tick";
    }
    return "";
}

}  // namespace cadrillo
