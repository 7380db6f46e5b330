/*
 * Converts a meter's beats and unit into score ticks with integer arithmetic. The overloads for
 * TimeSignature forward to those taking two integers, where the rules sit.
 */
#include "core/score/ScoreMeter.h"

#include <algorithm>

namespace cadrillo {

namespace {

// No real meter has more beats; a stored count beyond it would overflow the tick
// arithmetic.
constexpr std::int64_t mostBeats = std::int64_t{1} << 40;

std::int64_t countedBeats(std::int64_t beats) {
    return std::clamp<std::int64_t>(beats, 1, mostBeats);
}

}  // namespace

bool isCompoundMeter(std::int64_t beats, std::int64_t unit) {
    return unit == 8 && (beats == 6 || beats == 9 || beats == 12);
}

ScoreTicks ticksPerBeat(std::int64_t beats, std::int64_t unit) {
    if (isCompoundMeter(beats, unit)) return ScoreTicks(72);
    return ScoreTicks(192 / std::max<std::int64_t>(unit, 1));
}

ScoreTicks barTicks(std::int64_t beats, std::int64_t unit) {
    // Multiplying before dividing keeps short units exact for longer: 7/256 gives 1344 / 256 = 5
    // ticks, though one such beat rounds down to 0.
    return ScoreTicks(countedBeats(beats) * 192 / std::max<std::int64_t>(unit, 1));
}

std::optional<ScoreTicks> halfBarTicks(std::int64_t beats, std::int64_t unit) {
    // 12/8 counts 4 dotted quarters, so its bar of 288 ticks splits at 144; 9/8 counts 3 and has
    // no middle. Zero and negative counts fail the test below.
    const std::int64_t count = isCompoundMeter(beats, unit) ? beats / 3 : beats;
    if (count < 2 || count % 2 != 0) return std::nullopt;
    return barTicks(beats, unit) / 2;
}

bool isCompoundMeter(const TimeSignature& meter) {
    return isCompoundMeter(meter.beats, meter.unit);
}
ScoreTicks ticksPerBeat(const TimeSignature& meter) {
    return ticksPerBeat(meter.beats, meter.unit);
}
ScoreTicks barTicks(const TimeSignature& meter) {
    return barTicks(meter.beats, meter.unit);
}
std::optional<ScoreTicks> halfBarTicks(const TimeSignature& meter) {
    return halfBarTicks(meter.beats, meter.unit);
}

}  // namespace cadrillo
