#pragma once

// Tempos, one type per kind of beat, beside the time units: a multitrack session counts
// quarter notes a minute, while a song, a take and the metronome count beats of their
// meter's unit (an eighth in 6/8). A number becomes a tempo only explicitly, gives it back
// only through value(), and one kind turns into the other only through a meter.

#include <cmath>
#include <compare>
#include <cstdint>
#include <functional>
#include <ostream>

#include "core/model/TimeSignature.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

template <typename Beat, typename Rep>
class Tempo {
  public:
    using rep = Rep;

    constexpr Tempo() = default;
    constexpr explicit Tempo(Rep beatsPerMinute) : value_(beatsPerMinute) {}

    // Beats a minute.
    [[nodiscard]] constexpr Rep value() const { return value_; }

    friend std::ostream& operator<<(std::ostream& out, Tempo t) { return out << t.value_; }

    friend constexpr bool operator==(Tempo a, Tempo b) = default;
    friend constexpr auto operator<=>(Tempo a, Tempo b) = default;

  private:
    Rep value_{};
};

// Whole beats a minute, as records store them.
using QuarterBPM = Tempo<struct QuarterNoteBeat, std::int64_t>;
using MeterBPM = Tempo<struct MeterUnitBeat, std::int64_t>;
// Unrounded, as a conversion gives them.
using QuarterTempo = Tempo<QuarterNoteBeat, double>;
using MeterTempo = Tempo<MeterUnitBeat, double>;

// The tempos a record keeps and a control offers, in whole beats a minute, both ends
// included; the same for either kind of beat.
struct TempoRange {
    std::int64_t lowerBound;
    std::int64_t upperBound;

    [[nodiscard]] constexpr bool contains(std::int64_t bpm) const {
        return bpm >= lowerBound && bpm <= upperBound;
    }
    template <typename Beat>
    [[nodiscard]] constexpr bool contains(Tempo<Beat, std::int64_t> t) const {
        return contains(t.value());
    }
    [[nodiscard]] constexpr std::int64_t clamped(std::int64_t bpm) const {
        return bpm < lowerBound ? lowerBound : bpm > upperBound ? upperBound : bpm;
    }
    template <typename Beat>
    [[nodiscard]] constexpr Tempo<Beat, std::int64_t> clamped(Tempo<Beat, std::int64_t> t) const {
        return Tempo<Beat, std::int64_t>(clamped(t.value()));
    }
};
inline constexpr TempoRange tempoRange{20, 400};

// ---- Conversions between kinds of beat ----

// The length of one beat of the meter in quarter notes. A meter that is not valid counts
// as 4/4, so no meter read from a file reaches a division by zero.
[[nodiscard]] inline double quartersPerBeat(const TimeSignature& meter) {
    return meter.isValid() ? 4.0 / static_cast<double>(meter.unit) : 1.0;
}

template <typename Rep>
[[nodiscard]] QuarterTempo inQuarterNotes(Tempo<MeterUnitBeat, Rep> t, const TimeSignature& meter) {
    return QuarterTempo(static_cast<double>(t.value()) * quartersPerBeat(meter));
}
template <typename Rep>
[[nodiscard]] MeterTempo inMeterUnits(Tempo<QuarterNoteBeat, Rep> t, const TimeSignature& meter) {
    return MeterTempo(static_cast<double>(t.value()) / quartersPerBeat(meter));
}

// To the nearest whole beat a minute, halves away from zero.
template <typename Beat>
[[nodiscard]] inline Tempo<Beat, std::int64_t> rounded(Tempo<Beat, double> t) {
    return Tempo<Beat, std::int64_t>(static_cast<std::int64_t>(std::round(t.value())));
}
// Whole beats as unrounded ones, for arithmetic.
template <typename Beat>
[[nodiscard]] constexpr Tempo<Beat, double> unrounded(Tempo<Beat, std::int64_t> t) {
    return Tempo<Beat, double>(static_cast<double>(t.value()));
}

// Seconds at a quarter-note tempo, and back.
template <typename Rep>
[[nodiscard]] constexpr QuarterNotes toQuarterNotes(Seconds s, Tempo<QuarterNoteBeat, Rep> t) {
    return QuarterNotes(s.value() * static_cast<double>(t.value()) / 60.0);
}
template <typename Rep>
[[nodiscard]] constexpr Seconds toSeconds(QuarterNotes q, Tempo<QuarterNoteBeat, Rep> t) {
    return Seconds(q.value() * 60.0 / static_cast<double>(t.value()));
}

}  // namespace cadrillo

template <typename Beat, typename Rep>
struct std::hash<cadrillo::Tempo<Beat, Rep>> {
    std::size_t operator()(cadrillo::Tempo<Beat, Rep> t) const noexcept {
        return std::hash<Rep>{}(t.value());
    }
};
