#include "core/analysis/TempoEstimate.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "core/model/RecordCoding.h"

namespace cadrillo {

std::int64_t roundedTempo(double bpm) {
    if (std::isnan(bpm)) return 0;
    return static_cast<std::int64_t>(std::clamp(std::round(bpm), -1e6, 1e6));
}

std::vector<std::int64_t> tempoAlternatives(double bpm) {
    std::vector<std::int64_t> out;
    for (double value : {bpm / 2, bpm * 2})
        if (value >= 40 && value <= 240) out.push_back(roundedTempo(value));
    return out;
}

std::optional<std::int64_t> TempoEstimate::roundedBPM() const {
    if (!bpm) return std::nullopt;
    return roundedTempo(*bpm);
}

std::string TempoEstimate::summary() const {
    if (!bpm) return "No steady tempo";
    const std::string head = "≈ " + std::to_string(*roundedBPM()) + " BPM (";
    if (drift)
        return head + (drift->from < drift->to ? "speeds up" : "slows down") + " from " +
               std::to_string(drift->from) + " to " + std::to_string(drift->to) + ")";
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

TempoEstimate TempoEstimate::alignedToHint(std::optional<std::int64_t> hint) const {
    return alignedToHint(hint, TimeSignature::fourFour);
}

TempoEstimate TempoEstimate::alignedToHint(std::optional<std::int64_t> hint,
                                           TimeSignature meter) const {
    if (!bpm || !hint || *hint < 1) return *this;
    static constexpr double duple[] = {0.5, 1.0, 2.0};
    static constexpr double triple[] = {1.0 / 3, 0.5, 1.0, 2.0, 3.0};
    const bool threes = meter.beats > 0 && meter.beats % 3 == 0;
    const double best =
        foldFactor(*bpm, static_cast<double>(*hint),
                   threes ? std::span<const double>(triple) : std::span<const double>(duple));
    if (best == 1) return *this;
    TempoEstimate out = *this;
    out.bpm = *bpm * best;
    out.alternatives = tempoAlternatives(*out.bpm);
    if (out.drift) {
        out.drift->from = roundedTempo(static_cast<double>(drift->from) * best);
        out.drift->to = roundedTempo(static_cast<double>(drift->to) * best);
    }
    return out;
}

TempoEstimate TempoEstimate::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    TempoEstimate t;
    t.bpm = r.requireIfPresent<double>("bpm");
    t.confidence = r.require<double>("confidence");
    t.alternatives = r.require<std::vector<std::int64_t>>("alternatives");
    if (auto drift = r.value("drift")) {
        RecordReader d(*drift);
        t.drift = Drift{d.require<std::int64_t>("from"), d.require<std::int64_t>("to")};
    }
    t.varies = r.require<bool>("varies");
    return t;
}

JSONValue TempoEstimate::toJSON() const {
    RecordWriter w;
    w.set("bpm", bpm);
    w.set("confidence", confidence);
    w.set("alternatives", alternatives);
    if (drift) {
        RecordWriter d;
        d.set("from", drift->from);
        d.set("to", drift->to);
        w.set("drift", std::move(d).finish());
    }
    w.set("varies", varies);
    return std::move(w).finish();
}

}  // namespace cadrillo
