#pragma once

// How a single tab note is played. The declaration order is the order a note keeps its
// techniques in; the code is the word in the tab file, the label the menu text.

#include <array>
#include <optional>
#include <string_view>

namespace cadrillo {

enum class TabTechnique {
    legato,
    slide,
    bendHalf,
    bendFull,
    bendRelease,
    vibrato,
    dead,
    ghost,
    harmonic,
    tap,
};

namespace TabTechniques {

inline constexpr std::array<TabTechnique, 10> all{TabTechnique::legato,      TabTechnique::slide,
                                                  TabTechnique::bendHalf,    TabTechnique::bendFull,
                                                  TabTechnique::bendRelease, TabTechnique::vibrato,
                                                  TabTechnique::dead,        TabTechnique::ghost,
                                                  TabTechnique::harmonic,    TabTechnique::tap};

// "h", "sl", "b½", "b1", "br1", "v", "x", "g", "nh", "tap".
std::string_view code(TabTechnique technique);
// "Hammer-On / Pull-Off", "Slide", "Bend ½", ...
std::string_view label(TabTechnique technique);
std::optional<TabTechnique> fromCode(std::string_view code);
constexpr bool isBend(TabTechnique t) {
    return t == TabTechnique::bendHalf || t == TabTechnique::bendFull ||
           t == TabTechnique::bendRelease;
}

}  // namespace TabTechniques

// An effect over a whole beat; palm mute comes before let ring.
enum class TabBeatEffect { palmMute, letRing };

namespace TabBeatEffects {

inline constexpr std::array<TabBeatEffect, 2> all{TabBeatEffect::palmMute, TabBeatEffect::letRing};

// "pm", "lr".
std::string_view code(TabBeatEffect effect);
// "Palm Mute", "Let Ring".
std::string_view label(TabBeatEffect effect);
std::optional<TabBeatEffect> fromCode(std::string_view code);

}  // namespace TabBeatEffects

}  // namespace cadrillo
