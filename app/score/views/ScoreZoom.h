#pragma once

// The size of the score on screen, shared by every score view through the user default
// "scoreZoom": one staff space is zoom × 8 points, and every control keeps the zoom
// within 0.6 to 2.0 on the side it moves towards.

#include <string_view>

namespace cadrillo {

class UserDefaults;

namespace ScoreZoom {

inline constexpr std::string_view key = "scoreZoom";
inline constexpr std::string_view concertPitchKey = "scoreConcertPitch";
inline constexpr std::string_view fullScoreKey = "debugFullScore";
inline constexpr double smallest = 0.6;
inline constexpr double largest = 2.0;
inline constexpr double step = 1.2;
inline constexpr double pointsPerSpace = 8;

// The stored zoom; 1 when none (or no number) is stored.
double stored(const UserDefaults& defaults);
void store(UserDefaults& defaults, double zoom);
bool flag(const UserDefaults& defaults, std::string_view key);

double smaller(double zoom);
double bigger(double zoom);
// The zoom a pinch from `base` gives at a magnification since the pinch began.
double pinched(double base, double magnification);

}  // namespace ScoreZoom
}  // namespace cadrillo
