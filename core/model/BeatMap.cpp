/*
 * Builds beat grids from JSON, from a steady tempo or from a take and its stem parent, and tells
 * which beat or bar a time belongs to. make() is the gate for new grids: fromClick and fromJSON
 * both pass through it, and the index arithmetic elsewhere leans on what it checked. Editing
 * methods change a copy and leave the map itself as it was. Writing may thin the times, and then
 * renumbers bar one to match.
 */
#include "core/model/BeatMap.h"

#include <algorithm>
#include <cmath>

#include "core/model/RecordCoding.h"
#include "core/model/Take.h"
#include "core/model/UserError.h"

namespace cadrillo {

std::optional<BeatMap> BeatMap::make(std::vector<Seconds> times, std::int64_t barOne, Origin origin,
                                     bool movedByHand) {
    // segment and interpolate subtract 2 from the count and averageBPM divides by the whole span,
    // so a shorter grid would wrap an index or divide by zero.
    if (times.size() < 2) return std::nullopt;
    for (std::size_t i = 0; i < times.size(); ++i) {
        if (!std::isfinite(times[i].value())) return std::nullopt;
        // Written as a negated "greater than" so that a NaN fails too.
        if (i > 0 && !(times[i] > times[i - 1])) return std::nullopt;
    }
    auto last = static_cast<std::int64_t>(times.size()) - 1;
    BeatMap map;
    map.times = std::move(times);
    map.barOne = std::clamp<std::int64_t>(barOne, 0, last);
    map.origin = origin;
    map.movedByHand = movedByHand;
    return map;
}

std::optional<BeatMap> BeatMap::fromClick(MeterTempo tempo, Seconds downbeat, Seconds end) {
    const double bpm = tempo.value();
    if (!(bpm > 0) || !(end.value() > 0)) return std::nullopt;
    const double period = 60 / bpm;
    // At 120 bpm with the downbeat at 1.3, period is 0.5 and k is 2, so the grid starts at 0.3 and
    // beat 2 is bar one. The small addend keeps a quotient just under a whole number from losing a
    // beat.
    const double k = std::floor(downbeat.value() / period + 1e-9);
    // Also stops NaN and infinity; below this bound k is an exact whole number and fits the cast
    // to std::int64_t.
    if (!(std::fabs(k) < 9e15)) return std::nullopt;
    const double first = downbeat.value() - period * k;
    std::vector<Seconds> times;
    for (double i = 0;; ++i) {
        // Each time comes from its index with a single rounding, so errors do not add up along the
        // grid.
        double t = std::fma(i, period, first);
        if (!(t <= end.value() + 1e-9)) break;
        times.emplace_back(t);
    }
    return make(std::move(times), static_cast<std::int64_t>(k), Origin::click);
}

std::optional<BeatMap> BeatMap::forTake(const Take& take, std::span<const Take> takes) {
    if (take.beats) return take.beats;
    // Once a parent is found its answer is final: if it has no map, the stem's own click is not
    // tried. A missing parent, or one equal to the take, falls through to that click.
    if (take.stemOf) {
        auto parent = std::find_if(takes.begin(), takes.end(),
                                   [&](const Take& t) { return t.id == *take.stemOf; });
        if (parent != takes.end() && !(*parent == take)) {
            // The asking take leaves the list, so a loop of stems ends.
            std::vector<Take> others;
            for (const auto& t : takes)
                if (!(t == take)) others.push_back(t);
            return forTake(*parent, others);
        }
    }
    if (!take.bpm || !take.downbeatOffset || take.bpm->value() < 1) return std::nullopt;
    return fromClick(unrounded(*take.bpm), *take.downbeatOffset + take.latencyOffset,
                     Seconds(3600));
}

std::size_t BeatMap::segment(std::span<const Seconds> times, Seconds t) {
    std::size_t lo = 0, hi = times.size() - 1;
    // For times 0, 1, 2, 3 and t = 2, lo goes 0, 1, 2 and the result is 2: a time on a beat, other
    // than the last, belongs to the interval it starts.
    while (hi - lo > 1) {
        std::size_t mid = (lo + hi) / 2;
        if (t >= times[mid])
            lo = mid;
        else
            hi = mid;
    }
    return std::min(times.size() - 2, lo);
}

Seconds BeatMap::interpolate(std::span<const Seconds> times, double beat) {
    const double last = static_cast<double>(times.size() - 2);
    const double floored = std::floor(beat);
    // Clamped as a double first, so that no value is out of range for the index.
    const auto i =
        static_cast<std::size_t>(std::isnan(floored) ? 0 : std::clamp(floored, 0.0, last));
    const Seconds step = times[i + 1] - times[i];
    // Only the index is clamped, not the fraction: for times 0, 1, 3 and beat 2.5, i is 1 and the
    // result is 1 + 1.5 * 2 = 4.
    return times[i] + (beat - static_cast<double>(i)) * step;
}

// The inverse of interpolate: with times 0, 1, 3, a t of 4 falls in segment 1 and gives 1 + 3 / 2
// = 2.5.
double BeatMap::beatPosition(Seconds t) const {
    std::size_t i = segment(times, t);
    return static_cast<double>(i) + (t - times[i]) / (times[i + 1] - times[i]);
}

namespace {

// A meter of 0 would divide by zero in barNumber and bars, so anything below 2 counts as one beat
// per bar.
std::int64_t meterBeats(std::int64_t beatsPerBar) {
    return beatsPerBar < 2 ? 1 : beatsPerBar;
}

// floor(a / b) for b > 0.
std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
    // Division truncates towards zero: -1 / 4 gives 0 with remainder -1, and the correction makes
    // it -1.
    std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The index of the beat nearest to t; the first of equally near beats.
std::int64_t nearestBeat(const std::vector<Seconds>& times, Seconds t) {
    std::size_t best = 0;
    double bestDistance = INFINITY;
    for (std::size_t i = 0; i < times.size(); ++i) {
        double d = std::fabs((times[i] - t).value());
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return static_cast<std::int64_t>(best);
}

}  // namespace

std::int64_t BeatMap::barNumber(std::int64_t beat, std::int64_t beatsPerBar) const {
    return floorDivide(beat - barOne, meterBeats(beatsPerBar)) + 1;
}

std::vector<std::pair<std::int64_t, Seconds>> BeatMap::bars(std::int64_t beatsPerBar) const {
    const std::int64_t b = meterBeats(beatsPerBar);
    std::vector<std::pair<std::int64_t, Seconds>> out;
    const auto count = static_cast<std::int64_t>(times.size());
    // make keeps barOne at 0 or above, so the remainder is the first downbeat in the grid: barOne
    // 5 with four beats per bar starts at beat 1, which is bar 0, and goes on to beat 5, bar 1.
    for (std::int64_t i = barOne % b; i < count; i += b)
        out.emplace_back(barNumber(i, b), times[static_cast<std::size_t>(i)]);
    return out;
}

double BeatMap::averageBPM() const {
    // Counts intervals, not beats: 5 beats over 2 seconds give 4 * 60 / 2 = 120.
    return static_cast<double>(times.size() - 1) * 60 / (times.back() - times.front()).value();
}

BeatMap BeatMap::settingBarOne(std::int64_t index) const {
    BeatMap out = *this;
    out.barOne = std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(times.size()) - 1);
    out.movedByHand = true;
    return out;
}

BeatMap BeatMap::movingBarOne(std::int64_t delta) const {
    const auto last = static_cast<std::int64_t>(times.size()) - 1;
    // Limited first, so that no delta overflows; the sum is clamped after.
    return settingBarOne(barOne + std::clamp<std::int64_t>(delta, -last, last));
}

BeatMap BeatMap::keepingHandBarOne(const BeatMap& old, bool keep) const {
    if (!keep || !old.movedByHand) return *this;
    return keepingBarOne(old);
}

BeatMap BeatMap::keepingBarOne(const BeatMap& old) const {
    BeatMap out = *this;
    out.barOne = nearestBeat(times, old.times[static_cast<std::size_t>(old.barOne)]);
    out.movedByHand = old.movedByHand;
    return out;
}

bool BeatMap::hasBeatOnBarOne(const BeatMap& old) const {
    if (old.times.size() < 2 || times.empty()) return false;
    const auto at = static_cast<std::size_t>(old.barOne);
    // The last beat has no successor, so the interval before it is measured instead; with two old
    // times one of the two exists.
    const std::size_t next = at + 1 < old.times.size() ? at + 1 : at - 1;
    const double beat = std::fabs((old.times[next] - old.times[at]).value());
    const Seconds t = old.times[at];
    const double distance =
        std::fabs((times[static_cast<std::size_t>(nearestBeat(times, t))] - t).value());
    return distance <= 0.25 * beat;
}

std::int64_t BeatMap::barOneShift(const BeatMap& to) const {
    return to.barOne - nearestBeat(to.times, times[static_cast<std::size_t>(barOne)]);
}

BeatMap BeatMap::trimmed(Seconds duration) const {
    const std::size_t count = times.size();
    std::size_t cut = count;
    for (std::size_t i = 0; i < count; ++i) {
        if (times[i] > duration) {
            cut = i + 1;
            break;
        }
    }
    // With beats at 0 to 9 seconds and a duration of 4.5, beat 5 is the first one past the end and
    // cut is 6; bar one at index 7 raises keep to 9. As barOne is at least 0, two times or more
    // remain.
    std::size_t keep = std::max(cut, static_cast<std::size_t>(barOne) + 2);
    BeatMap out = *this;
    if (keep < count) out.times.resize(keep);
    return out;
}

BeatMap BeatMap::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    auto times = r.require<std::vector<Seconds>>("times");
    auto barOne = r.require<std::int64_t>("barOne");
    auto origin = r.get("from", Origin::take);
    auto moved = r.get("movedByHand", false);
    auto map = make(std::move(times), barOne, origin, moved);
    if (!map) throw DecodingError("Not a beat map");
    map->unknownFields = r.unknownFields(ownKeys);
    return std::move(*map);
}

namespace {

// To whole milliseconds, halves away from zero. Values too large to scale are whole
// already and stay as they are.
double roundedToMilliseconds(double t) {
    double scaled = t * 1000;
    if (!std::isfinite(scaled)) return t;
    return std::round(scaled) / 1000;
}

}  // namespace

JSONValue BeatMap::toJSON() const {
    return writeFields(RecordWriter{});
}

template <class Writer>
typename Writer::Result BeatMap::writeFields(Writer w) const {
    std::vector<double> written;
    written.reserve(times.size());
    std::int64_t writtenBarOne = barOne;
    double previous = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        double t = roundedToMilliseconds(times[i].value());
        // The first beat is exempt, as it may be 0 or negative. Times 1.0001, 1.0004, 2 with
        // barOne 2 are written as 1, 2 with barOne 1.
        if (i > 0 && t <= previous) {
            // Two beats closer than a millisecond: keep the first, and keep bar one on
            // the beat it named.
            if (static_cast<std::int64_t>(i) <= barOne) --writtenBarOne;
            continue;
        }
        written.emplace_back(t);
        previous = t;
    }
    if (written.size() < 2) {
        // Every beat within a millisecond of the first: rounded, the map would not read
        // back, so its times are written as they are.
        written.clear();
        for (const Seconds t : times)
            written.emplace_back(t.value());
        writtenBarOne = barOne;
    }
    w.set("times", written);
    w.set("barOne", writtenBarOne);
    w.set("from", origin);
    if (movedByHand) w.set("movedByHand", true);
    w.setUnknown(unknownFields, ownKeys);
    return std::move(w).finish();
}

// The template body is visible only here, so a writer used from another source file needs its
// instantiation in this list.
template JSONValue BeatMap::writeFields(RecordWriter) const;
template void BeatMap::writeFields(RecordPrinter) const;

}  // namespace cadrillo
