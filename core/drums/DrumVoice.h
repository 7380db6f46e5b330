#pragma once

// The 21 voices of the step drum machine, in the order every operation walks them.
// The stored text is the case name.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/model/EnumCoding.h"

namespace cadrillo {

enum class DrumVoice {
    kick,
    snare,
    clap,
    closedHat,
    openHat,
    lowTom,
    highTom,
    crash,
    sideStick,
    floorTom,
    midTom,
    ride,
    rideBell,
    china,
    splash,
    tambourine,
    cowbell,
    shaker,
    crash2,
    rideCrash,
    pedalHat,
};

template <>
struct EnumNames<DrumVoice> {
    static constexpr std::array<std::pair<DrumVoice, std::string_view>, 21> cases{{
        {DrumVoice::kick, "kick"},           {DrumVoice::snare, "snare"},
        {DrumVoice::clap, "clap"},           {DrumVoice::closedHat, "closedHat"},
        {DrumVoice::openHat, "openHat"},     {DrumVoice::lowTom, "lowTom"},
        {DrumVoice::highTom, "highTom"},     {DrumVoice::crash, "crash"},
        {DrumVoice::sideStick, "sideStick"}, {DrumVoice::floorTom, "floorTom"},
        {DrumVoice::midTom, "midTom"},       {DrumVoice::ride, "ride"},
        {DrumVoice::rideBell, "rideBell"},   {DrumVoice::china, "china"},
        {DrumVoice::splash, "splash"},       {DrumVoice::tambourine, "tambourine"},
        {DrumVoice::cowbell, "cowbell"},     {DrumVoice::shaker, "shaker"},
        {DrumVoice::crash2, "crash2"},       {DrumVoice::rideCrash, "rideCrash"},
        {DrumVoice::pedalHat, "pedalHat"},
    }};
};

namespace DrumVoices {

// Every voice, in declaration order.
inline constexpr std::array<DrumVoice, 21> all = allCases<DrumVoice>();
// The first eight: every pattern shows a row for them.
inline constexpr std::array<DrumVoice, 8> alwaysShown{
    DrumVoice::kick,    DrumVoice::snare,  DrumVoice::clap,    DrumVoice::closedHat,
    DrumVoice::openHat, DrumVoice::lowTom, DrumVoice::highTom, DrumVoice::crash};

}  // namespace DrumVoices

// The case name, also the stored text.
std::string_view rawValue(DrumVoice voice);
// The voice stored under exactly this text (letter case counts), or none.
std::optional<DrumVoice> drumVoiceFromRawValue(std::string_view text);
// The row name of the drum file and the editors: "Kick", "Closed Hat", "Crash 2", ...
std::string_view displayName(DrumVoice voice);
// The General MIDI percussion note (the shaker plays Maracas, the ride crash Ride 2).
std::uint8_t midiNote(DrumVoice voice);

}  // namespace cadrillo
