/*
 * Translates techniques and beat effects to their short codes and display labels, and codes back
 * to values. Both directions read the same tables, so a code and its value can't drift apart.
 */
#include "core/tabs/TabTechnique.h"

#include <cstddef>

namespace cadrillo {

namespace {

struct Names {
    std::string_view code;
    std::string_view label;
};

// Indexed by the enumerator's value, so the rows must stay in the order of the enum; a row moved
// alone would give techniques each other's codes.
constexpr std::array<Names, 10> techniqueNames{{
    {"h", "Hammer-On / Pull-Off"},
    {"sl", "Slide"},
    {"b\u00BD", "Bend \u00BD"},
    {"b1", "Bend Full"},
    {"br1", "Bend & Release"},
    {"v", "Vibrato"},
    {"x", "Dead Note"},
    {"g", "Ghost Note"},
    {"nh", "Natural Harmonic"},
    {"tap", "Tap"},
}};

constexpr std::array<Names, 2> effectNames{{{"pm", "Palm Mute"}, {"lr", "Let Ring"}}};

}  // namespace

std::string_view TabTechniques::code(TabTechnique t) {
    return techniqueNames[static_cast<std::size_t>(t)].code;
}

std::string_view TabTechniques::label(TabTechnique t) {
    return techniqueNames[static_cast<std::size_t>(t)].label;
}

// Matches the whole code, case included: "b1" is found, while "b" and "B1" give none.
std::optional<TabTechnique> TabTechniques::fromCode(std::string_view code) {
    for (TabTechnique t : all)
        if (techniqueNames[static_cast<std::size_t>(t)].code == code) return t;
    return std::nullopt;
}

std::string_view TabBeatEffects::code(TabBeatEffect e) {
    return effectNames[static_cast<std::size_t>(e)].code;
}

std::string_view TabBeatEffects::label(TabBeatEffect e) {
    return effectNames[static_cast<std::size_t>(e)].label;
}

// Searches the effect table alone, so a technique code such as "h" gives none here.
std::optional<TabBeatEffect> TabBeatEffects::fromCode(std::string_view code) {
    for (TabBeatEffect e : all)
        if (effectNames[static_cast<std::size_t>(e)].code == code) return e;
    return std::nullopt;
}

}  // namespace cadrillo
