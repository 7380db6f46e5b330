#pragma once

// The Drummer's feel passes over planned slots: velocities and timing taken from the
// recorded grooves, cymbal dynamics, half and double time, the jazz feel and compound
// meters.

#include <cstdint>
#include <vector>

#include "core/drums/Drummer.h"

namespace cadrillo::Drummer {

// Book hits take the velocity and recorded timing of the matching hits of the style's
// grooves; then the bar's cymbal velocities are redistributed, half and double time
// adjusted, and jazz and brushes feathered.
std::vector<Slot> grooveFeel(std::vector<Slot> slots, const DrummerSettings& settings,
                             std::int64_t perBeat, std::int64_t perBar, bool compound,
                             double quartersPerBar);
// In each bar the loudest cymbal velocities go to the accents, then the beats, then the
// off-beats.
std::vector<Slot> hatDynamics(std::vector<Slot> slots, std::int64_t perBeat);
// Double time thins the kick and opens an automatic hi-hat; both half and double time
// lift the backbeat.
std::vector<Slot> timeFeel(std::vector<Slot> slots, const DrummerSettings& settings,
                           std::int64_t perBeat);
// Jazz and brushes: the hi-hat pedal, a soft snare and a feathered kick.
std::vector<Slot> jazzFeel(std::vector<Slot> slots, const DrummerSettings& settings,
                           std::int64_t perBeat, std::int64_t perBar);
// Compound meters: kick and snare on alternate dotted quarters, with an extra kick that
// complexity lets in.
std::vector<Slot> compoundKickSnare(const DrummerSettings& settings, std::int64_t perBar,
                                    std::int64_t bars);

}  // namespace cadrillo::Drummer
