#pragma once

// What the mouse's side buttons do over the piano roll, as the Settings window offers
// and stores them (the case names are the stored texts). Below both the roll and the
// Settings window, which share the keys and their defaults.

#include <array>
#include <string_view>
#include <utility>

#include "core/model/EnumCoding.h"

namespace cadrillo {
class UserDefaults;
}

namespace cadrillo {

enum class SideButtonClick { undo, redo, toolMenu, fit, playStop, selectAll, nothing };
enum class SideButtonWheel { zoomTime, zoomPitch, nothing };

template <>
struct EnumNames<SideButtonClick> {
    static constexpr std::array<std::pair<SideButtonClick, std::string_view>, 7> cases{{
        {SideButtonClick::undo, "undo"},
        {SideButtonClick::redo, "redo"},
        {SideButtonClick::toolMenu, "toolMenu"},
        {SideButtonClick::fit, "fit"},
        {SideButtonClick::playStop, "playStop"},
        {SideButtonClick::selectAll, "selectAll"},
        {SideButtonClick::nothing, "nothing"},
    }};
};

template <>
struct EnumNames<SideButtonWheel> {
    static constexpr std::array<std::pair<SideButtonWheel, std::string_view>, 3> cases{{
        {SideButtonWheel::zoomTime, "zoomTime"},
        {SideButtonWheel::zoomPitch, "zoomPitch"},
        {SideButtonWheel::nothing, "nothing"},
    }};
};

// The titles the pickers show.
constexpr std::string_view title(SideButtonClick click) {
    switch (click) {
        case SideButtonClick::undo:
            return "Undo";
        case SideButtonClick::redo:
            return "Redo";
        case SideButtonClick::toolMenu:
            return "Tool Menu";
        case SideButtonClick::fit:
            return "Zoom to Fit";
        case SideButtonClick::playStop:
            return "Play / Stop Part";
        case SideButtonClick::selectAll:
            return "Select All";
        case SideButtonClick::nothing:
            return "Nothing";
    }
    return "";
}

constexpr std::string_view title(SideButtonWheel wheel) {
    switch (wheel) {
        case SideButtonWheel::zoomTime:
            return "Zoom Time";
        case SideButtonWheel::zoomPitch:
            return "Zoom Pitch";
        case SideButtonWheel::nothing:
            return "Nothing";
    }
    return "";
}

namespace SideButtons {

inline constexpr std::string_view backClickKey = "pianoRoll.backButtonClick";
inline constexpr std::string_view forwardClickKey = "pianoRoll.forwardButtonClick";
inline constexpr std::string_view backWheelKey = "pianoRoll.backButtonWheel";
inline constexpr std::string_view forwardWheelKey = "pianoRoll.forwardButtonWheel";

// Read at each call, never cached, so a choice made in the Settings window applies from
// the next press on in every open roll. A missing key or a text that is not exactly a
// case name gives the default: undo and redo for a click, time and pitch zoom for the wheel.
SideButtonClick backButtonClick(const UserDefaults& defaults);
SideButtonClick forwardButtonClick(const UserDefaults& defaults);
SideButtonWheel backButtonWheel(const UserDefaults& defaults);
SideButtonWheel forwardButtonWheel(const UserDefaults& defaults);

}  // namespace SideButtons

}  // namespace cadrillo
