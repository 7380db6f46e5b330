#pragma once

// The beat grid of one take: the time of every beat in the take's audio file (seconds),
// which beat starts bar 1, where the grid came from and whether bar one was set by hand.
// Every map that exists has at least two finite, strictly increasing times and a
// barOne inside them; decoding and make() keep that.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/EnumCoding.h"
#include "core/model/JSONValue.h"
#include "core/model/Tempo.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

struct Take;

struct BeatMap {
    enum class Origin { drums, take, click };

    std::vector<Seconds> times;  // from the start of the take's file
    std::int64_t barOne = 0;     // index into times
    Origin origin = Origin::take;
    bool movedByHand = false;
    JSONObject unknownFields;

    static constexpr std::array<std::string_view, 4> ownKeys{"times", "barOne", "from",
                                                             "movedByHand"};

    // None for fewer than two times, a time that is not finite or not strictly later
    // than the one before; barOne is clamped into the times.
    static std::optional<BeatMap> make(std::vector<Seconds> times, std::int64_t barOne,
                                       Origin origin = Origin::take, bool movedByHand = false);

    // The grid of a steady click whose bar one lies at `downbeat`: beats every 60 / bpm
    // seconds from the earliest one at or after 0, up to `end`. None for bpm <= 0 or
    // end <= 0.
    static std::optional<BeatMap> fromClick(MeterTempo bpm, Seconds downbeat, Seconds end);

    // The map that applies to a take: its own; else, for a stem, its source take's; else
    // the click it was recorded with, running to an hour.
    static std::optional<BeatMap> forTake(const Take& take, std::span<const Take> takes);

    // ---- Reading positions ----

    // The interval times[i]...times[i+1] that t falls in, 0...count-2; times outside the
    // grid belong to the first or last interval. At least two times.
    static std::size_t segment(std::span<const Seconds> times, Seconds t);
    // The time of a fractional beat index, the grid extended linearly at both ends.
    static Seconds interpolate(std::span<const Seconds> times, double beat);

    // The fractional beat index of a time (negative before the first beat).
    double beatPosition(Seconds t) const;
    Seconds timeAtBeat(double beat) const { return interpolate(times, beat); }
    // Bar 1 starts at barOne; earlier beats lie in bars 0, -1, ….
    std::int64_t barNumber(std::int64_t beat, std::int64_t beatsPerBar) const;
    // The downbeats of the grid as (bar number, time), in time order.
    std::vector<std::pair<std::int64_t, Seconds>> bars(std::int64_t beatsPerBar) const;
    double averageBPM() const;

    // ---- Editing: each gives a new map keeping times, origin and unknown fields ----

    BeatMap settingBarOne(std::int64_t index) const;
    BeatMap movingBarOne(std::int64_t delta) const;
    // After beats were found again: when `keep` and the old map's bar one was placed by
    // hand, bar one moves to the beat nearest the old bar one's time.
    BeatMap keepingHandBarOne(const BeatMap& old, bool keep) const;
    // Bar one on the beat nearest the old bar one's time, placed by hand as it was there.
    BeatMap keepingBarOne(const BeatMap& old) const;
    // Whether one of these beats falls on the old map's bar one, within a quarter of the
    // old beat there: beats that lie between the old ones would carry bar one off the beat.
    bool hasBeatOnBarOne(const BeatMap& old) const;
    // How many beats the new map's bar one lies after its beat nearest to this map's bar
    // one.
    std::int64_t barOneShift(const BeatMap& to) const;
    // Cut at the end of the audio, keeping one beat after it and a beat after bar one.
    BeatMap trimmed(Seconds duration) const;

    // Throws DecodingError for a value that is no beat map ("Not a beat map" when the
    // values break the invariants).
    static BeatMap fromJSON(const JSONValue& value);
    // Times are written rounded to milliseconds; a beat that would then equal the one
    // before it is left out, so the written times stay strictly increasing.
    JSONValue toJSON() const;
    // The fields, written by a RecordWriter or a RecordPrinter (RecordCoding.h).
    template <class Writer>
    typename Writer::Result writeFields(Writer w) const;

    friend bool operator==(const BeatMap&, const BeatMap&) = default;
};

template <>
struct EnumNames<BeatMap::Origin> {
    static constexpr std::array<std::pair<BeatMap::Origin, std::string_view>, 3> cases{{
        {BeatMap::Origin::drums, "drums"},
        {BeatMap::Origin::take, "take"},
        {BeatMap::Origin::click, "click"},
    }};
};

}  // namespace cadrillo
