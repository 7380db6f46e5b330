#pragma once

// How one beat of a bar clicks.

#include "core/model/EnumCoding.h"

namespace cadrillo {

enum class BeatAccent { accent, normal, mute };

template <>
struct EnumNames<BeatAccent> {
    static constexpr std::array<std::pair<BeatAccent, std::string_view>, 3> cases{{
        {BeatAccent::accent, "accent"},
        {BeatAccent::normal, "normal"},
        {BeatAccent::mute, "mute"},
    }};
};

}  // namespace cadrillo
