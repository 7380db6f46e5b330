#pragma once

#include "core/model/EnumCoding.h"

namespace cadrillo {

// How one beat of a bar clicks.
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
