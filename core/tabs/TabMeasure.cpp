/*
 * Builds rest-filled measures, measures their length in ticks and hashes them. The capacity of a
 * meter and the rests that fill it both pass through the same meter check first, so neither
 * divides by zero. The actual length is summed from the beats and may differ from that capacity.
 */
#include "core/tabs/TabMeasure.h"

#include <algorithm>

#include "core/tabs/TabHashing.h"

namespace cadrillo {

namespace {

// Keeps the arithmetic defined for any stored numbers: a unit below 1 or a beat count
// that is negative or absurdly large gives 4/4.
TimeSignature arithmeticMeter(std::int64_t beats, std::int64_t unit) {
    if (unit < 1 || beats < 0 || beats > 1'000'000) return TimeSignature::fourFour;
    return {beats, unit};
}

}  // namespace

TimeSignature tabMeter(const TimeSignature& meter) {
    return meter.isValid() ? meter : TimeSignature::fourFour;
}

TabMeasure TabMeasure::rests(std::int64_t beats, std::int64_t unit) {
    const TimeSignature m = arithmeticMeter(beats, unit);
    // The bound of 64 is tested before the cast, so only small units are narrowed to int.
    const int value = m.unit <= 64 && TabDuration::isValue(static_cast<int>(m.unit))
                          ? static_cast<int>(m.unit)
                          : 4;
    const std::int64_t full = m.beats * TabDuration::wholeTicks / m.unit;
    // For 6/8, 2880 ticks divided by 480 give six eighth rests. The division rounds down, and zero
    // beats still give one rest.
    const std::int64_t count = std::max<std::int64_t>(1, full / (TabDuration::wholeTicks / value));
    TabMeasure out;
    out.beats.assign(static_cast<std::size_t>(count), TabBeat(TabDuration(value)));
    return out;
}

NoteTicks TabMeasure::ticks() const {
    NoteTicks sum{0};
    for (const auto& b : beats)
        sum += b.duration.ticks();
    return sum;
}

NoteTicks TabMeasure::fullTicks(std::int64_t beats, std::int64_t unit) {
    const TimeSignature m = arithmeticMeter(beats, unit);
    return NoteTicks(m.beats * TabDuration::wholeTicks / m.unit);
}

}  // namespace cadrillo

std::size_t std::hash<cadrillo::TabMeasure>::operator()(
    const cadrillo::TabMeasure& measure) const noexcept {
    using cadrillo::tabhash::combine;
    std::size_t seed = measure.beats.size();
    for (const auto& b : measure.beats)
        combine(seed, b);
    for (const auto& l : measure.extraLines)
        combine(seed, l);
    // Hashing the presence flag first keeps a missing label apart from an empty one.
    combine(seed, measure.section.has_value());
    if (measure.section) combine(seed, *measure.section);
    combine(seed, measure.repeatStart);
    combine(seed, measure.repeatEnd.value_or(-1));
    return seed;
}
