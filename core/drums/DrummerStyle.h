#pragma once

// The Drummer's styles, in menu order; consecutive styles share a group.

#include <array>
#include <optional>
#include <string_view>

#include "core/model/EnumCoding.h"
#include "core/model/InstrumentPreset.h"

namespace cadrillo {

enum class DrummerStyle {
    rock,
    indie,
    pop,
    dance,
    funk,
    rnb,
    hipHop,
    jazz,
    brushes,
    lofi,
    punk,
    heavy,
    mathRock,
};

template <>
struct EnumNames<DrummerStyle> {
    static constexpr std::array<std::pair<DrummerStyle, std::string_view>, 13> cases{{
        {DrummerStyle::rock, "rock"},
        {DrummerStyle::indie, "indie"},
        {DrummerStyle::pop, "pop"},
        {DrummerStyle::dance, "dance"},
        {DrummerStyle::funk, "funk"},
        {DrummerStyle::rnb, "rnb"},
        {DrummerStyle::hipHop, "hipHop"},
        {DrummerStyle::jazz, "jazz"},
        {DrummerStyle::brushes, "brushes"},
        {DrummerStyle::lofi, "lofi"},
        {DrummerStyle::punk, "punk"},
        {DrummerStyle::heavy, "heavy"},
        {DrummerStyle::mathRock, "mathRock"},
    }};
};

namespace DrummerStyles {

inline constexpr std::array<DrummerStyle, 13> all = allCases<DrummerStyle>();
// The five group names, in menu order.
inline constexpr std::array<std::string_view, 5> groups{
    "Rock & Indie", "Pop & Dance", "Funk, R&B & Hip-Hop", "Jazz, Brushes & Lo-fi",
    "Punk, Heavy & Math"};

}  // namespace DrummerStyles

// "Rock", "R&B", "Hip-Hop", "Lo-fi", "Math Rock", ...
std::string_view displayName(DrummerStyle style);
// The name of the style's group (one of DrummerStyles::groups).
std::string_view group(DrummerStyle style);
// Jazz, brushes and lo-fi already swing: they play on three steps per quarter.
bool swings(DrummerStyle style);
// The kit sound of the style: the brush kit for brushes, none for the others.
std::optional<InstrumentPreset> kit(DrummerStyle style);

// The style stored under exactly this raw value (the session's JSON), or none.
std::optional<DrummerStyle> drummerStyleFromRawValue(std::string_view text);
// The style a drum file names: the text trimmed of spaces and tabs, matched against the
// display names and the raw values without regard to case; none when nothing matches.
std::optional<DrummerStyle> drummerStyleNamed(std::string_view text);

// The kit a lane or part should switch to when its style changes from `from` to `to`
// while it sounds `current`; none keeps the sound.
std::optional<InstrumentPreset> suggestedKit(DrummerStyle from, DrummerStyle to,
                                             InstrumentPreset current);

}  // namespace cadrillo
