#pragma once

// The option enumerations of the Drummer's settings. Stored texts are the case names;
// a case named after a C++ keyword carries a trailing "_" and keeps the plain text
// ("auto", "double").

#include <array>
#include <string_view>

#include "core/drums/DrummerKitGroup.h"
#include "core/model/EnumCoding.h"

namespace cadrillo {

// Time feel: half time puts the backbeat on beat 3, double time plays twice as fast.
enum class DrummerTime { auto_, half, normal, double_ };

enum class SnareSound { auto_, center, rimshot, sideStick, tom };

// What the hands lead on.
enum class HandLead { hiHat, cymbals, toms };

// How open the hats play; auto opens them as the loudness rises.
enum class HiHatPosition { auto_, closed, halfClosed, halfOpen, open, wideOpen };

// The cymbal the hands lead on when they lead on cymbals.
enum class CymbalSound { auto_, ride, rideBell, rideCrashed, crash1, crash2 };

// Settings that presets leave alone while locked (swing covers swing on 16ths too).
enum class DrummerLock { fillAmount, fillComplexity, swing };

template <>
struct EnumNames<DrummerTime> {
    static constexpr std::array<std::pair<DrummerTime, std::string_view>, 4> cases{{
        {DrummerTime::auto_, "auto"},
        {DrummerTime::half, "half"},
        {DrummerTime::normal, "normal"},
        {DrummerTime::double_, "double"},
    }};
};

template <>
struct EnumNames<SnareSound> {
    static constexpr std::array<std::pair<SnareSound, std::string_view>, 5> cases{{
        {SnareSound::auto_, "auto"},
        {SnareSound::center, "center"},
        {SnareSound::rimshot, "rimshot"},
        {SnareSound::sideStick, "sideStick"},
        {SnareSound::tom, "tom"},
    }};
};

template <>
struct EnumNames<HandLead> {
    static constexpr std::array<std::pair<HandLead, std::string_view>, 3> cases{{
        {HandLead::hiHat, "hiHat"},
        {HandLead::cymbals, "cymbals"},
        {HandLead::toms, "toms"},
    }};
};

template <>
struct EnumNames<HiHatPosition> {
    static constexpr std::array<std::pair<HiHatPosition, std::string_view>, 6> cases{{
        {HiHatPosition::auto_, "auto"},
        {HiHatPosition::closed, "closed"},
        {HiHatPosition::halfClosed, "halfClosed"},
        {HiHatPosition::halfOpen, "halfOpen"},
        {HiHatPosition::open, "open"},
        {HiHatPosition::wideOpen, "wideOpen"},
    }};
};

template <>
struct EnumNames<CymbalSound> {
    static constexpr std::array<std::pair<CymbalSound, std::string_view>, 6> cases{{
        {CymbalSound::auto_, "auto"},
        {CymbalSound::ride, "ride"},
        {CymbalSound::rideBell, "rideBell"},
        {CymbalSound::rideCrashed, "rideCrashed"},
        {CymbalSound::crash1, "crash1"},
        {CymbalSound::crash2, "crash2"},
    }};
};

template <>
struct EnumNames<DrummerLock> {
    static constexpr std::array<std::pair<DrummerLock, std::string_view>, 3> cases{{
        {DrummerLock::fillAmount, "fillAmount"},
        {DrummerLock::fillComplexity, "fillComplexity"},
        {DrummerLock::swing, "swing"},
    }};
};

// "Auto", "Half", "Normal", "Double".
std::string_view displayName(DrummerTime time);
// "Auto", "Center", "Rimshot", "Side Stick", "Tom".
std::string_view displayName(SnareSound sound);
// "Hi-Hat", "Cymbals", "Toms".
std::string_view displayName(HandLead lead);
// "Auto", "Closed", "Half Closed", "Half Open", "Open", "Wide Open".
std::string_view displayName(HiHatPosition position);
// "Auto", "Ride", "Ride Bell", "Ride Crashed", "Crash 1", "Crash 2".
std::string_view displayName(CymbalSound sound);

// The piece the hands play when they lead on it.
DrummerPiece piece(HandLead lead);

}  // namespace cadrillo
