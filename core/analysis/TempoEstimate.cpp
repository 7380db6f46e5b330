#include "core/analysis/TempoEstimate.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "core/model/BeatMap.h"
#include "core/model/RecordCoding.h"

namespace cadrillo {

MeterBPM roundedTempo(MeterTempo bpm) {
    if (std::isnan(bpm.value())) return MeterBPM(0);
    return MeterBPM(static_cast<std::int64_t>(std::clamp(std::round(bpm.value()), -1e6, 1e6)));
}

std::vector<MeterBPM> tempoAlternatives(MeterTempo bpm) {
    std::vector<MeterBPM> out;
    for (double value : {bpm.value() / 2, bpm.value() * 2})
        if (value >= 40 && value <= 240) out.push_back(roundedTempo(MeterTempo(value)));
    return out;
}

std::optional<MeterBPM> TempoEstimate::roundedBPM() const {
    if (!bpm) return std::nullopt;
    return roundedTempo(*bpm);
}

std::string TempoEstimate::summary() const {
    if (!bpm) return "No steady tempo";
    const std::string head = "≈ " + std::to_string(roundedBPM()->value()) + " BPM (";
    if (drift)
        return head + (drift->from < drift->to ? "speeds up" : "slows down") + " from " +
               std::to_string(drift->from.value()) + " to " + std::to_string(drift->to.value()) +
               ")";
    if (varies) return head + "varies)";
    return head + (isSteady() ? "steady" : "loose") + ")";
}

namespace {

constexpr double dupleFactors[] = {0.5, 1.0, 2.0};
// Within about 6 %, a tempo counts the same beats as another.
constexpr double rowAgrees = 0.085;
// The dotted level too: two to a bar of 3/4, heard as often as the beat.
constexpr double tripleFactors[] = {1.0 / 3, 0.5, 2.0 / 3, 1.0, 1.5, 2.0, 3.0};

std::span<const double> meterFactors(TimeSignature meter) {
    const bool threes = meter.beats > 0 && meter.beats % 3 == 0;
    return threes ? std::span<const double>(tripleFactors) : std::span<const double>(dupleFactors);
}

// The factor, of those given, that brings bpm closest to the target on a log scale (the
// earlier of equals), and how far it leaves it in octaves.
std::pair<double, double> nearestFactor(double bpm, double target,
                                        std::span<const double> factors) {
    double best = 1;
    double bestDistance = INFINITY;
    bool first = true;
    for (double factor : factors) {
        double d = std::fabs(std::log2(bpm * factor / target));
        if (first || d < bestDistance) {
            best = factor;
            bestDistance = d;
            first = false;
        }
    }
    return {best, bestDistance};
}

// The estimate with its tempo, alternatives and drift taken by the factor.
TempoEstimate folded(const TempoEstimate& estimate, double factor) {
    if (factor == 1 || !estimate.bpm) return estimate;
    TempoEstimate out = estimate;
    out.bpm = MeterTempo(estimate.bpm->value() * factor);
    out.alternatives = tempoAlternatives(*out.bpm);
    if (out.drift) {
        out.drift->from =
            roundedTempo(MeterTempo(unrounded(estimate.drift->from).value() * factor));
        out.drift->to = roundedTempo(MeterTempo(unrounded(estimate.drift->to).value() * factor));
    }
    return out;
}

}  // namespace

TempoEstimate TempoEstimate::alignedToHint(std::optional<MeterBPM> hint) const {
    return alignedToHint(hint, TimeSignature::fourFour);
}

TempoEstimate TempoEstimate::alignedToHint(std::optional<MeterBPM> hint,
                                           TimeSignature meter) const {
    if (!bpm || !hint || *hint < MeterBPM(1)) return *this;
    const auto [factor, distance] =
        nearestFactor(bpm->value(), unrounded(*hint).value(), meterFactors(meter));
    return distance < rowAgrees ? folded(*this, factor) : *this;
}

TempoEstimate TempoEstimate::atLevelOf(MeterTempo other, TimeSignature meter) const {
    if (!bpm || !(other.value() > 0) || !std::isfinite(other.value())) return *this;
    return folded(*this, nearestFactor(bpm->value(), other.value(), meterFactors(meter)).first);
}

TempoEstimate shownTempo(const TempoEstimate& estimate, const Take& take, const SongMeta& song) {
    const TimeSignature meter = take.timeSignature.value_or(song.timeSignature);
    const auto beats = BeatMap::forTake(take, song.takes);
    if (beats && beats->times.size() >= 2) {
        const double mapBPM = beats->averageBPM();
        auto atLevel = estimate.atLevelOf(MeterTempo(mapBPM), meter);
        // A found tempo no fold of which counts the map's beats (one heard across a beat and a
        // third of a syncopated groove) is shown at the map's tempo.
        if (!atLevel.bpm || !(mapBPM > 0) ||
            std::fabs(std::log2(atLevel.bpm->value() / mapBPM)) < rowAgrees)
            return atLevel;
        return folded(estimate, mapBPM / estimate.bpm->value());
    }
    auto aligned = estimate.alignedToHint(song.bpm, meter);
    std::optional<double> expected;
    if (song.bpm && *song.bpm >= MeterBPM(1)) expected = unrounded(*song.bpm).value();
    const bool onHint = expected && aligned.bpm &&
                        std::fabs(std::log2(aligned.bpm->value() / *expected)) < rowAgrees;
    if (onHint || !estimate.bpm || !estimate.levels) return aligned;
    const double level = TempoLevel::choose(*estimate.levels, estimate.bpm->value(), meter.beats,
                                            meter.unit, expected);
    // A level a half or a third off every fold of the found tempo, one heard across the
    // beats, is shown as chosen, as the beat search counts it; a fold as the meter folds.
    const double octaves = std::log2(level / estimate.bpm->value());
    if (!std::isfinite(octaves)) return aligned;
    if (std::fabs(octaves - std::round(octaves)) > 1e-6)
        return folded(estimate, level / estimate.bpm->value());
    return estimate.atLevelOf(MeterTempo(level), meter);
}

TempoEstimate TempoEstimate::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    TempoEstimate t;
    if (const auto bpm = r.requireIfPresent<double>("bpm")) t.bpm = MeterTempo(*bpm);
    t.confidence = r.require<double>("confidence");
    for (const std::int64_t alternative : r.require<std::vector<std::int64_t>>("alternatives"))
        t.alternatives.emplace_back(alternative);
    if (auto drift = r.value("drift")) {
        RecordReader d(*drift);
        t.drift = Drift{MeterBPM(d.require<std::int64_t>("from")),
                        MeterBPM(d.require<std::int64_t>("to"))};
    }
    t.varies = r.require<bool>("varies");
    t.levels = r.requireIfPresent<TempoLevel::Evidence>("levels");
    return t;
}

JSONValue TempoEstimate::toJSON() const {
    RecordWriter w;
    w.set("bpm", bpm ? std::optional(bpm->value()) : std::nullopt);
    w.set("confidence", confidence);
    std::vector<std::int64_t> figures;
    for (const MeterBPM alternative : alternatives)
        figures.push_back(alternative.value());
    w.set("alternatives", figures);
    if (drift) {
        RecordWriter d;
        d.set("from", drift->from.value());
        d.set("to", drift->to.value());
        w.set("drift", std::move(d).finish());
    }
    w.set("varies", varies);
    w.set("levels", levels);
    return std::move(w).finish();
}

}  // namespace cadrillo
