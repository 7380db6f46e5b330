#include "core/analysis/TempoEstimate.h"

#include <algorithm>
#include <cmath>
#include <span>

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

// The factor, of those given, that brings bpm closest to the hint on a log scale (the
// earlier of equals), or 1 when that is not within about 6 %.
double foldFactor(double bpm, double hint, std::span<const double> factors) {
    double best = 1;
    double bestDistance = INFINITY;
    bool first = true;
    for (double factor : factors) {
        double d = std::fabs(std::log2(bpm * factor / hint));
        if (first || d < bestDistance) {
            best = factor;
            bestDistance = d;
            first = false;
        }
    }
    return bestDistance < 0.085 ? best : 1;
}

}  // namespace

TempoEstimate TempoEstimate::alignedToHint(std::optional<MeterBPM> hint) const {
    return alignedToHint(hint, TimeSignature::fourFour);
}

TempoEstimate TempoEstimate::alignedToHint(std::optional<MeterBPM> hint,
                                           TimeSignature meter) const {
    if (!bpm || !hint || *hint < MeterBPM(1)) return *this;
    static constexpr double duple[] = {0.5, 1.0, 2.0};
    // The dotted level too: two to a bar of 3/4, heard as often as the beat.
    static constexpr double triple[] = {1.0 / 3, 0.5, 2.0 / 3, 1.0, 1.5, 2.0, 3.0};
    const bool threes = meter.beats > 0 && meter.beats % 3 == 0;
    const double best =
        foldFactor(bpm->value(), unrounded(*hint).value(),
                   threes ? std::span<const double>(triple) : std::span<const double>(duple));
    if (best == 1) return *this;
    TempoEstimate out = *this;
    out.bpm = MeterTempo(bpm->value() * best);
    out.alternatives = tempoAlternatives(*out.bpm);
    if (out.drift) {
        out.drift->from = roundedTempo(MeterTempo(unrounded(drift->from).value() * best));
        out.drift->to = roundedTempo(MeterTempo(unrounded(drift->to).value() * best));
    }
    return out;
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
    return std::move(w).finish();
}

}  // namespace cadrillo
