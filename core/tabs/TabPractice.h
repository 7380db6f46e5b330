#pragma once

// Cutting a tab down to the measures a practice loop plays, and the practice tempo.

#include <cstdint>

#include "core/model/Tempo.h"
#include "core/tabs/TabPart.h"

namespace cadrillo {

namespace TabPractice {

// Percent of the song's tempo.
inline constexpr int speeds[] = {25, 50, 60, 70, 75, 80, 90, 100};

// A copy of the part with only the measures first...last (both limited to the part),
// their repeat marks removed so each plays once in written order.
TabPart excerpt(const TabPart& part, std::int64_t first, std::int64_t last);
// round(tempo x percent / 100), at least 20; a song counts beats of its meter's unit.
MeterBPM tempo(MeterTempo songTempo, double percent);

}  // namespace TabPractice

}  // namespace cadrillo
