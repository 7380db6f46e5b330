#pragma once

// Positions and lengths of time, one type per unit, so that seconds, quarter notes, the
// two tick grids, sample frames and host time never mix by accident. A plain number
// becomes a unit only when it is named (Seconds(0.5), QuarterNotes(2)); one unit never
// turns into another except through the named conversions below, and a unit gives its
// number back only through value().

#include <cmath>
#include <compare>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>

namespace cadrillo {

template <typename Tag, typename Rep>
class TimeUnit {
  public:
    using rep = Rep;

    constexpr TimeUnit() = default;
    // Explicit so that every number says which unit it counts.
    constexpr explicit TimeUnit(Rep value) : value_(value) {}

    [[nodiscard]] constexpr Rep value() const { return value_; }

    constexpr TimeUnit& operator+=(TimeUnit other) {
        value_ += other.value_;
        return *this;
    }
    constexpr TimeUnit& operator-=(TimeUnit other) {
        value_ -= other.value_;
        return *this;
    }
    constexpr TimeUnit& operator*=(Rep factor) {
        value_ *= factor;
        return *this;
    }
    constexpr TimeUnit& operator/=(Rep divisor) {
        value_ /= divisor;
        return *this;
    }

    [[nodiscard]] friend constexpr TimeUnit operator+(TimeUnit a, TimeUnit b) {
        return TimeUnit(a.value_ + b.value_);
    }
    [[nodiscard]] friend constexpr TimeUnit operator-(TimeUnit a, TimeUnit b) {
        return TimeUnit(a.value_ - b.value_);
    }
    [[nodiscard]] friend constexpr TimeUnit operator-(TimeUnit a) { return TimeUnit(-a.value_); }
    [[nodiscard]] friend constexpr TimeUnit operator*(TimeUnit a, Rep factor) {
        return TimeUnit(a.value_ * factor);
    }
    [[nodiscard]] friend constexpr TimeUnit operator*(Rep factor, TimeUnit a) {
        return TimeUnit(factor * a.value_);
    }
    [[nodiscard]] friend constexpr TimeUnit operator/(TimeUnit a, Rep divisor) {
        return TimeUnit(a.value_ / divisor);
    }
    // How many of `b` fit in `a`: a plain number.
    [[nodiscard]] friend constexpr Rep operator/(TimeUnit a, TimeUnit b) {
        return a.value_ / b.value_;
    }

    friend std::ostream& operator<<(std::ostream& out, TimeUnit t) { return out << t.value_; }

    friend constexpr bool operator==(TimeUnit a, TimeUnit b) = default;
    friend constexpr auto operator<=>(TimeUnit a, TimeUnit b) = default;

  private:
    Rep value_{};
};

// On an audio timeline (a take's file, a render), in seconds.
using Seconds = TimeUnit<struct SecondsTag, double>;
// A musical position or length in quarter notes.
using QuarterNotes = TimeUnit<struct QuarterNotesTag, double>;
// The note grid of the parts' MIDI files and sidecars: 960 a quarter.
using NoteTicks = TimeUnit<struct NoteTicksTag, std::int64_t>;
// The score's grid: 48 a quarter.
using ScoreTicks = TimeUnit<struct ScoreTicksTag, std::int64_t>;
// Sample frames of an audio stream at its own rate.
using SampleFrames = TimeUnit<struct SampleFramesTag, std::int64_t>;
// The host clock, in nanoseconds (CLOCK_MONOTONIC on Linux).
using HostTime = TimeUnit<struct HostTimeTag, std::uint64_t>;

inline constexpr int noteTicksPerQuarter = 960;
inline constexpr int scoreTicksPerQuarter = 48;
inline constexpr double hostTicksPerSecond = 1e9;

// ---- Conversions between units ----

// Quarter notes on the 960-tick grid, rounded to the nearest tick. None for a value that
// is not finite or does not fit 64 bits.
[[nodiscard]] inline std::optional<NoteTicks> toNoteTicks(QuarterNotes q) {
    const double ticks = std::round(q.value() * noteTicksPerQuarter);
    if (!std::isfinite(ticks) || std::fabs(ticks) >= 9.2e18) return std::nullopt;
    return NoteTicks(static_cast<std::int64_t>(ticks));
}
[[nodiscard]] constexpr QuarterNotes toQuarterNotes(NoteTicks ticks) {
    return QuarterNotes(static_cast<double>(ticks.value()) / noteTicksPerQuarter);
}

// Quarter notes on the 48-tick score grid, rounded to the nearest tick; none when not
// finite or too large for 64 bits.
[[nodiscard]] inline std::optional<ScoreTicks> toScoreTicks(QuarterNotes q) {
    const double ticks = std::round(q.value() * scoreTicksPerQuarter);
    if (!std::isfinite(ticks) || std::fabs(ticks) >= 9.2e18) return std::nullopt;
    return ScoreTicks(static_cast<std::int64_t>(ticks));
}
[[nodiscard]] constexpr QuarterNotes toQuarterNotes(ScoreTicks ticks) {
    return QuarterNotes(static_cast<double>(ticks.value()) / scoreTicksPerQuarter);
}
// The same position on the other grid (20 note ticks to one score tick).
[[nodiscard]] constexpr NoteTicks toNoteTicks(ScoreTicks ticks) {
    return NoteTicks(ticks.value() * (noteTicksPerQuarter / scoreTicksPerQuarter));
}

// Seconds and quarter notes meet only at a tempo: see Tempo.h.

// Frames at a sample rate, and back. Frames are rounded down (the frame the time falls in).
[[nodiscard]] inline SampleFrames toFrames(Seconds s, double sampleRate) {
    return SampleFrames(static_cast<std::int64_t>(std::floor(s.value() * sampleRate)));
}
[[nodiscard]] constexpr Seconds toSeconds(SampleFrames frames, double sampleRate) {
    return Seconds(static_cast<double>(frames.value()) / sampleRate);
}

// Host time in seconds, and a length of seconds in host ticks.
[[nodiscard]] constexpr Seconds toSeconds(HostTime t) {
    return Seconds(static_cast<double>(t.value()) / hostTicksPerSecond);
}
[[nodiscard]] inline HostTime toHostTime(Seconds s) {
    const double ns = std::round(s.value() * hostTicksPerSecond);
    if (!(ns > 0)) return HostTime(0);
    if (ns >= static_cast<double>(std::numeric_limits<std::uint64_t>::max())) {
        return HostTime(std::numeric_limits<std::uint64_t>::max());
    }
    return HostTime(static_cast<std::uint64_t>(ns));
}

}  // namespace cadrillo

template <typename Tag, typename Rep>
struct std::hash<cadrillo::TimeUnit<Tag, Rep>> {
    std::size_t operator()(cadrillo::TimeUnit<Tag, Rep> t) const noexcept {
        return std::hash<Rep>{}(t.value());
    }
};
