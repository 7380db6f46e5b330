#pragma once

// The state of one step of a pattern row.

#include <optional>
#include <string_view>
#include <vector>

namespace cadrillo {

enum class DrumStep { off, on, accent };

namespace DrumSteps {

// The velocities a played step sounds with.
inline constexpr int onVelocity = 90;
inline constexpr int accentVelocity = 122;

// The step of one character (a grapheme cluster): "x", "o" and "*" are on, "X" and "O"
// accented, a blank, "|" and a tab are no step at all (none), anything else is off.
std::optional<DrumStep> fromCharacter(std::string_view character);
// The steps of a row text, skipping the characters that are no step ("x---|x---" is 8).
std::vector<DrumStep> parseRow(std::string_view text);

}  // namespace DrumSteps

// "-", "x" or "X".
char character(DrumStep step);
// What a click makes of the step: off, on, accent, off again.
DrumStep next(DrumStep step);

}  // namespace cadrillo
