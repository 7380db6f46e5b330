/*
 * Supplies the display texts of the Drummer's option enumerations and maps the lead hand to the
 * kit piece it plays. Each displayName overload keeps its own table and looks the value up through
 * one shared helper. The tables have no key beside the text, so their order is what ties a name to
 * its option.
 */
#include "core/drums/DrummerOptions.h"

namespace cadrillo {

namespace {

// Indexes by the enumerator's value without a range check: HiHatPosition::halfOpen is 3 and picks
// the fourth name. A case inserted or moved in an enumeration needs the same change in its table.
template <std::size_t N, class E>
std::string_view nameAt(const std::array<std::string_view, N>& names, E value) {
    return names[static_cast<std::size_t>(value)];
}

}  // namespace

std::string_view displayName(DrummerTime time) {
    static constexpr std::array<std::string_view, 4> names{"Auto", "Half", "Normal", "Double"};
    return nameAt(names, time);
}

std::string_view displayName(SnareSound sound) {
    static constexpr std::array<std::string_view, 5> names{"Auto", "Center", "Rimshot",
                                                           "Side Stick", "Tom"};
    return nameAt(names, sound);
}

std::string_view displayName(HandLead lead) {
    static constexpr std::array<std::string_view, 3> names{"Hi-Hat", "Cymbals", "Toms"};
    return nameAt(names, lead);
}

std::string_view displayName(HiHatPosition position) {
    static constexpr std::array<std::string_view, 6> names{"Auto",      "Closed", "Half Closed",
                                                           "Half Open", "Open",   "Wide Open"};
    return nameAt(names, position);
}

std::string_view displayName(CymbalSound sound) {
    static constexpr std::array<std::string_view, 6> names{"Auto",         "Ride",    "Ride Bell",
                                                           "Ride Crashed", "Crash 1", "Crash 2"};
    return nameAt(names, sound);
}

DrummerPiece piece(HandLead lead) {
    switch (lead) {
        case HandLead::hiHat:
            return DrummerPiece::hiHat;
        case HandLead::cymbals:
            return DrummerPiece::cymbals;
        case HandLead::toms:
            return DrummerPiece::toms;
    }
    // Reached only by a value outside the enumeration, as the switch covers all three cases.
    return DrummerPiece::hiHat;
}

}  // namespace cadrillo
