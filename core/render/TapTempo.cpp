/*
 * Keeps a short window of tap times and derives a whole-number tempo and a verdict on evenness
 * from it. tap() restarts or trims the window. bpm() and steadiness() only read it, both through
 * the mean interval.
 */
#include "core/render/TapTempo.h"

#include <algorithm>
#include <cmath>

#include "core/model/Tempo.h"

namespace cadrillo {

namespace {

// The mean of the differences between neighbouring taps, summed one by one.
double meanInterval(const std::vector<Seconds>& taps) {
    double sum = 0;
    for (std::size_t i = 1; i < taps.size(); ++i)
        sum += (taps[i] - taps[i - 1]).value();
    // Needs two taps or more: the size is unsigned, so an empty list would wrap the divisor to a
    // huge number.
    return sum / static_cast<double>(taps.size() - 1);
}

}  // namespace

void TapTempo::tap(Seconds time) {
    if (auto last = lastTap(); last && (time < *last || (time - *last).value() > resetGap))
        taps.clear();
    taps.push_back(time);
    if (taps.size() > maxTaps) taps.erase(taps.begin(), taps.end() - maxTaps);
}

std::optional<Seconds> TapTempo::lastTap() const {
    if (taps.empty()) return std::nullopt;
    return taps.back();
}

std::optional<MeterBPM> TapTempo::bpm() const {
    if (taps.size() < 2) return std::nullopt;
    const double mean = meanInterval(taps);
    if (mean <= 0) return MeterBPM(tempoRange.upperBound);
    // Capped before the cast, since a tiny mean gives a quotient too large for the integer. Taps
    // 0.5 s apart give 120.
    const double v = std::min(std::round(60.0 / mean), static_cast<double>(tempoRange.upperBound));
    return tempoRange.clamped(MeterBPM(static_cast<std::int64_t>(v)));
}

std::optional<TapTempo::Steadiness> TapTempo::steadiness() const {
    if (taps.size() < 3) return std::nullopt;
    const std::size_t count = taps.size() - 1;
    const double mean = meanInterval(taps);
    double squares = 0;
    for (std::size_t i = 1; i < taps.size(); ++i) {
        const double d = (taps[i] - taps[i - 1]).value() - mean;
        squares += d * d;
    }
    const double deviation = std::sqrt(squares / static_cast<double>(count));
    // At a mean of 0.5 s the deviation must stay below 0.04 s.
    return mean > 0 && deviation / mean < 0.08 ? Steadiness::steady : Steadiness::uneven;
}

}  // namespace cadrillo
