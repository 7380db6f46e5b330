#pragma once

// How the metronome divides a beat. The click renderer relies on the order:
// a case's position plus one is the number of clicks per beat.

#include "core/model/EnumCoding.h"

namespace cadrillo {

enum class Subdivision { none, eighths, triplets, sixteenths };

template <>
struct EnumNames<Subdivision> {
    static constexpr std::array<std::pair<Subdivision, std::string_view>, 4> cases{{
        {Subdivision::none, "none"},
        {Subdivision::eighths, "eighths"},
        {Subdivision::triplets, "triplets"},
        {Subdivision::sixteenths, "sixteenths"},
    }};
};

constexpr int clicksPerBeat(Subdivision s) {
    return static_cast<int>(s) + 1;
}

}  // namespace cadrillo
