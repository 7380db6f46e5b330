#include "core/drums/ManualPattern.h"

namespace cadrillo {

std::string_view displayName(ManualPiece piece) {
    static constexpr std::array<std::string_view, 7> names{
        "Hi-Hat", "Open Hat", "Ride", "Crash", "High Tom", "Mid Tom", "Floor Tom"};
    return names[static_cast<std::size_t>(piece)];
}

DrumVoice voice(ManualPiece piece) {
    return voices(piece).front();
}

std::span<const DrumVoice> voices(ManualPiece piece) {
    using V = DrumVoice;
    static constexpr std::array<V, 1> hiHat{V::closedHat}, openHat{V::openHat}, highTom{V::highTom},
        midTom{V::midTom};
    static constexpr std::array<V, 2> floorTom{V::floorTom, V::lowTom};
    static constexpr std::array<V, 3> ride{V::ride, V::rideBell, V::rideCrash};
    static constexpr std::array<V, 4> crash{V::crash, V::crash2, V::china, V::splash};
    switch (piece) {
        case ManualPiece::hiHat:
            return hiHat;
        case ManualPiece::openHat:
            return openHat;
        case ManualPiece::ride:
            return ride;
        case ManualPiece::crash:
            return crash;
        case ManualPiece::highTom:
            return highTom;
        case ManualPiece::midTom:
            return midTom;
        case ManualPiece::floorTom:
            return floorTom;
    }
    return hiHat;
}

}  // namespace cadrillo
