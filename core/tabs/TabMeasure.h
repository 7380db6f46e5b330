#pragma once

// One measure of a tab: its beats in time order, an optional section label starting at
// it, repeat marks, and the lines of its file text that were not understood.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/model/TimeSignature.h"
#include "core/model/TimeUnits.h"
#include "core/tabs/TabBeat.h"

namespace cadrillo {

struct TabMeasure {
    std::vector<TabBeat> beats;
    std::vector<std::string> extraLines;
    std::optional<std::string> section;
    bool repeatStart = false;
    // How often the passage ending here is played in all (2: twice); none: no repeat end.
    std::optional<int> repeatEnd;

    // Plain rests of the meter's unit (a quarter when the unit is no note value) filling
    // beats/unit, at least one. A unit below 1 counts as 4/4.
    static TabMeasure rests(std::int64_t beats, std::int64_t unit);
    static TabMeasure rests(const TimeSignature& meter) { return rests(meter.beats, meter.unit); }

    // The sum of the beats' ticks.
    NoteTicks ticks() const;
    // What a measure of beats/unit holds: beats x 3840 / unit. A unit below 1 counts as
    // 4/4.
    static NoteTicks fullTicks(std::int64_t beats, std::int64_t unit);
    static NoteTicks fullTicks(const TimeSignature& meter) {
        return fullTicks(meter.beats, meter.unit);
    }

    friend bool operator==(const TabMeasure&, const TabMeasure&) = default;
};

// The meter the tab code divides by: the given one when it is valid (1 to 32 beats of a
// note value from 1 to 32), else 4/4, so a stored meter of unit 0 never reaches a division.
TimeSignature tabMeter(const TimeSignature& meter);

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::TabMeasure> {
    std::size_t operator()(const cadrillo::TabMeasure& measure) const noexcept;
};
