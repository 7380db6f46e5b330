/*
 * Gives a scale's name and tests pitches against it, both from one table of names and semitone
 * intervals.
 */
#include "core/editing/Scale.h"

#include <algorithm>
#include <array>
#include <vector>

namespace cadrillo {

namespace {

struct KindFacts {
    std::string_view name;
    std::vector<int> intervals;
};

// The rows must stand in the order of Scale::Kind, since factsOf uses the enum value as the index.
const std::array<KindFacts, 13>& kindFacts() {
    static const std::array<KindFacts, 13> facts{{
        {"Major", {0, 2, 4, 5, 7, 9, 11}},
        {"Minor", {0, 2, 3, 5, 7, 8, 10}},
        {"Harmonic Minor", {0, 2, 3, 5, 7, 8, 11}},
        {"Melodic Minor", {0, 2, 3, 5, 7, 9, 11}},
        {"Dorian", {0, 2, 3, 5, 7, 9, 10}},
        {"Phrygian", {0, 1, 3, 5, 7, 8, 10}},
        {"Lydian", {0, 2, 4, 6, 7, 9, 11}},
        {"Mixolydian", {0, 2, 4, 5, 7, 9, 10}},
        {"Locrian", {0, 1, 3, 5, 6, 8, 10}},
        {"Major Pentatonic", {0, 2, 4, 7, 9}},
        {"Minor Pentatonic", {0, 3, 5, 7, 10}},
        {"Blues", {0, 3, 5, 6, 7, 10}},
        {"Chromatic", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    }};
    return facts;
}

const KindFacts& factsOf(Scale::Kind kind) {
    return kindFacts()[static_cast<std::size_t>(kind)];
}

}  // namespace

std::string_view name(Scale::Kind kind) {
    return factsOf(kind).name;
}

// The span points into the static table, so it outlives the call.
std::span<const int> intervals(Scale::Kind kind) {
    return factsOf(kind).intervals;
}

std::string Scale::name() const {
    // The qualifier is needed because the member name() hides the free function here.
    return std::string(root.name()) + " " + std::string(cadrillo::name(kind));
}

// With root D and major, pitch 66 lies 4 above the root and belongs; 65 lies 3 above and does not.
bool Scale::contains(int pitch) const {
    const int above = PitchClass(pitch).interval(root);
    const auto steps = intervals(kind);
    return std::find(steps.begin(), steps.end(), above) != steps.end();
}

}  // namespace cadrillo
