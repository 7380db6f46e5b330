/*
 * Turns played notes into written measures. The entry point drops muted and out-of-range notes,
 * scales the rest to 48 ticks per quarter note, splits them by pitch over one or two staves and
 * runs a StaffReader on each. That reader sorts and tidies its notes, chooses a grid step per
 * beat, snaps the notes into chords, lays chords and rests end to end and cuts them at bar lines
 * into events. The grid has to be built before snapping, because snapping and notating both look
 * steps up in the same table. Both staves append placements to one list, which is sorted by note
 * index last.
 */
#include "core/score/ScoreReader.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/score/ScoreMeter.h"

namespace cadrillo {

namespace {

using Ticks = std::int64_t;
using ScoreReader::Raw;
using ScoreReader::Segment;

// Halves away from zero.
Ticks rounded(double x) {
    return static_cast<Ticks>(std::llround(x));
}

// Far beyond any part; a note reaching past it is not read rather than overflowing.
constexpr double mostTicks = 1e15;

struct ValueRow {
    Ticks ticks;
    NoteValue value;
    std::int64_t dots;
};

// The plain values one event may take, longest first.
constexpr ValueRow valueTable[] = {
    {192, NoteValue::whole, 0},  {144, NoteValue::half, 1},     {96, NoteValue::half, 0},
    {72, NoteValue::quarter, 1}, {48, NoteValue::quarter, 0},   {36, NoteValue::eighth, 1},
    {24, NoteValue::eighth, 0},  {12, NoteValue::sixteenth, 0},
};

// In ticks of 48 to the quarter: two eighths, four sixteenths or three triplet eighths fill one
// quarter beat.
constexpr Ticks eighthStep = 24;
constexpr Ticks sixteenthStep = 12;
constexpr Ticks tripletStep = 16;

// Lengths in ticks. When half is set, it is the point inside the bar that notate avoids writing
// across, with an exception for notes starting the bar.
struct Meter {
    Ticks bar = 192;
    Ticks beat = 48;
    bool compound = false;
    std::optional<Ticks> half;
};

Meter meterOf(const TimeSignature& ts) {
    Meter m;
    // A unit above 192 gives bars and beats of no ticks; one tick keeps the arithmetic whole.
    m.bar = std::max<Ticks>(barTicks(ts).value(), 1);
    m.beat = std::max<Ticks>(ticksPerBeat(ts).value(), 1);
    m.compound = isCompoundMeter(ts);
    if (auto half = halfBarTicks(ts)) m.half = half->value();
    return m;
}

ScoreEvent plainEvent(Ticks start, Ticks length, NoteValue value, std::int64_t dots,
                      bool triplet = false) {
    ScoreEvent e;
    e.start = ScoreTicks(start);
    e.ticks = ScoreTicks(length);
    e.value = value;
    e.dots = dots;
    e.triplet = triplet;
    return e;
}

// Written as a whole rest whatever the bar's length, so a bar of 144 ticks still gets a whole rest
// lasting 144.
ScoreEvent measureRest(Ticks bar) {
    ScoreEvent e = plainEvent(0, bar, NoteValue::whole, 0);
    e.measureRest = true;
    return e;
}

// Reads the notes of one staff.
class StaffReader {
  public:
    // The step table is sized from total_, so total_ must stay declared before steps_. The two
    // extra entries cover an end exactly at the part's end and a last beat that is not full: 768
    // ticks in beats of 48 give 18 entries.
    StaffReader(const Meter& meter, Ticks measures, ScoreDetail detail, std::int64_t staff)
        : meter_(meter),
          measures_(measures),
          total_(measures * meter.bar),
          detail_(detail),
          staff_(staff),
          defaultStep_(detail == ScoreDetail::easy || detail == ScoreDetail::eighths
                           ? eighthStep
                           : sixteenthStep),
          steps_(static_cast<std::size_t>(total_ / meter.beat + 2), 0) {}

    std::vector<ScoreMeasure> read(std::vector<Raw> notes, std::vector<ScorePlacement>& placements);

  private:
    struct Snapped {
        Ticks start;
        Ticks end;
        std::int64_t pitch;
        std::int64_t index;
    };
    struct Chord {
        Ticks start;
        Ticks end;
        std::vector<std::int64_t> pitches;
        std::vector<std::vector<std::int64_t>> sources;
    };

    // The start is first rounded to the nearest sixteenth, so a note played slightly early belongs
    // to the beat it anticipates. With beats of 48, a start of 45 rounds to 48 and gives beat 1,
    // while 40 rounds to 36 and gives beat 0.
    Ticks beatOf(double start) const {
        return static_cast<Ticks>(
            std::floor(static_cast<double>(rounded(start / 12.0) * 12) / meter_.beat));
    }
    // Beats outside the table, and beats in which no note starts, fall back to the default step.
    Ticks stepOf(Ticks beat) const {
        if (beat < 0 || beat >= static_cast<Ticks>(steps_.size())) return defaultStep_;
        const Ticks step = steps_[static_cast<std::size_t>(beat)];
        return step ? step : defaultStep_;
    }
    bool isTripletBeatAt(Ticks tick) const {
        return stepOf(Ticks(std::floor(static_cast<double>(tick) / meter_.beat))) == tripletStep;
    }

    std::vector<Raw> tidied(std::vector<Raw> notes, std::vector<ScorePlacement>& placements) const;
    Ticks gridStep(Ticks beat, const std::vector<double>& starts) const;
    void makeGrid(const std::vector<Raw>& notes);
    std::vector<Chord> chords(const std::vector<Raw>& notes,
                              std::vector<ScorePlacement>& placements) const;
    std::vector<Segment> segments(const std::vector<Chord>& chords) const;
    std::vector<ScoreMeasure> measures(const std::vector<Segment>& segments) const;
    std::vector<ScoreEvent> notate(Ticks barStart, Ticks a, Ticks end, bool isNote) const;

    Meter meter_;
    Ticks measures_;
    Ticks total_;
    ScoreDetail detail_;
    std::int64_t staff_;
    Ticks defaultStep_;
    std::vector<Ticks> steps_;  // per beat of the part; 0 = the default step
};

std::vector<Raw> StaffReader::tidied(std::vector<Raw> notes,
                                     std::vector<ScorePlacement>& placements) const {
    if (detail_ != ScoreDetail::easy) return notes;
    const double b = static_cast<double>(meter_.beat);
    std::vector<Raw> kept;
    kept.reserve(notes.size());
    for (const Raw& n : notes) {
        // A stray is shorter than 6 ticks and more than 3 ticks from the nearest beat. With beats
        // of 48, a note from 20 to 24 is left out, but one from 46 to 50 stays. A stray still gets
        // a placement, marked as not shown.
        const bool stray =
            n.end - n.start < 6 && std::fabs(n.start - b * std::round(n.start / b)) > 3;
        if (stray) {
            placements.emplace_back(n.index, staff_, ScoreTicks(rounded(n.start)),
                                    ScoreTicks(rounded(n.end)), false);
        } else {
            kept.push_back(n);
        }
    }
    // Small gaps between notes are closed, each measured against the unchanged starts.
    std::vector<double> starts(kept.size());
    std::transform(kept.begin(), kept.end(), starts.begin(), [](const Raw& r) { return r.start; });
    for (Raw& n : kept) {
        // Searching from one tick past the start skips notes struck practically together, which
        // would otherwise count as the next note. The binary search relies on the notes arriving
        // in start order.
        const auto next = std::upper_bound(starts.begin(), starts.end(), n.start + 1);
        if (next == starts.end()) continue;
        const double gap = *next - n.end;
        // A note ending at 40 before one starting at 48 is stretched to 48, while a gap of 12 or
        // more stays and can become a rest. Overlapping notes have no positive gap and are
        // untouched.
        if (gap > 0 && gap < 12) n.end = *next;
    }
    return kept;
}

Ticks StaffReader::gridStep(Ticks beat, const std::vector<double>& starts) const {
    switch (detail_) {
        case ScoreDetail::eighths:
            return eighthStep;
        case ScoreDetail::sixteenths:
            return sixteenthStep;
        default:
            break;
    }
    const double P = static_cast<double>(beat * meter_.beat);
    // Sums how far the starts lie from the nearest line of a grid of g ticks counted from the
    // beat's start, so a smaller sum means a better fit.
    auto errorTo = [&](double g) {
        double sum = 0;
        for (double x : starts)
            sum += std::fabs(x - (std::round((x - P) / g) * g + P));
        return sum;
    };
    const bool quarterBeat = meter_.beat == 48;
    if (detail_ == ScoreDetail::triplets) {
        if (!quarterBeat) return sixteenthStep;
        // Starts at 16 and 32 miss the triplet grid by 0 and the sixteenth grid by 8 in all, so
        // triplets win. A tie goes to sixteenths.
        return errorTo(16) < errorTo(12) ? tripletStep : sixteenthStep;
    }
    // Easy: eighths unless sixteenths or triplets clearly fit better.
    const double n = static_cast<double>(starts.size());
    const double e24 = errorTo(24);
    const double e12 = errorTo(12);
    // An infinite error rules triplets out in meters whose beat is not a quarter.
    const double e16 = quarterBeat ? errorTo(16) : HUGE_VAL;
    // Starts that miss the eighth grid by at most 2 ticks on average are taken as eighths without
    // weighing the finer grids.
    if (e24 <= 2 * n) return eighthStep;
    int near = 0;
    bool close = false;
    // Triplets need evidence besides a small error: one start within 1 tick of a triplet position
    // inside the beat, or two within 3 ticks.
    for (double x : starts) {
        const double d = std::min(std::fabs(x - (P + 16)), std::fabs(x - (P + 32)));
        if (d <= 3) ++near;
        if (d <= 1) close = true;
    }
    // A finer grid must at least halve the eighth grid's error. Starts at 0, 16 and 32 give errors
    // of 16 for eighths, 8 for sixteenths and 0 for triplets, so the beat becomes a triplet beat.
    // If sixteenths also qualify and fit no worse than triplets, they win.
    if (e16 <= e24 / 2 && (close || near >= 2))
        return e12 <= e24 / 2 && e16 >= e12 ? sixteenthStep : tripletStep;
    return e12 <= e24 / 2 ? sixteenthStep : eighthStep;
}

void StaffReader::makeGrid(const std::vector<Raw>& notes) {
    // Notes are ordered by start, so the starts of one beat lie together.
    std::vector<double> starts;
    for (std::size_t i = 0; i < notes.size();) {
        const Ticks beat = beatOf(notes[i].start);
        starts.clear();
        std::size_t j = i;
        while (j < notes.size() && beatOf(notes[j].start) == beat)
            starts.push_back(notes[j++].start);
        // The bounds check matches the one in stepOf, so a beat beyond the table is simply read
        // with the default step.
        if (beat >= 0 && beat < static_cast<Ticks>(steps_.size()))
            steps_[static_cast<std::size_t>(beat)] = gridStep(beat, starts);
        i = j;
    }
}

std::vector<StaffReader::Chord> StaffReader::chords(const std::vector<Raw>& notes,
                                                    std::vector<ScorePlacement>& placements) const {
    const Ticks b = meter_.beat;
    const Ticks lastStep = stepOf((total_ - 1) / b);
    std::vector<Snapped> snapped;
    snapped.reserve(notes.size());
    for (const Raw& n : notes) {
        const Ticks sb = beatOf(n.start);
        const Ticks g = stepOf(sb);
        const double beatStart = static_cast<double>(sb * b);
        // The offset is floored at zero so that an early note stays on the beat it was assigned
        // to. A start of 42 belongs to the beat at 48, yet its offset of -6 on a 12-tick grid
        // rounds to -1 step and would move it back to 36.
        Ticks W = sb * b +
                  std::max<Ticks>(rounded((n.start - beatStart) / static_cast<double>(g)), 0) * g;
        W = std::max<Ticks>(W, 0);
        // Pulled back by one grid step, but never out of the last bar: a bar shorter than
        // the step would otherwise put the note before the part's start.
        if (W >= total_) W = std::max(total_ - lastStep, total_ - meter_.bar);

        // The end is snapped on the grid of the beat it falls in, which may differ from the grid
        // of the start's beat.
        const Ticks eb = static_cast<Ticks>(std::floor(n.end / static_cast<double>(b)));
        Ticks eg = stepOf(eb);
        // Easy detail rounds ends to eighths even in a sixteenth beat, which avoids short rests
        // after notes. Triplet beats keep their own step.
        if (detail_ == ScoreDetail::easy)
            eg = eg == tripletStep ? tripletStep : std::max(eg, eighthStep);
        const double endBeatStart = static_cast<double>(eb * b);
        const Ticks E =
            eb * b +
            std::max<Ticks>(rounded((n.end - endBeatStart) / static_cast<double>(eg)), 0) * eg;
        // A note lasts at least one step of its starting beat and stops at the part's end. On a
        // 12-tick grid a note from 0 to 5 has its end snapped to 0 and is then widened to 12.
        snapped.push_back({W, std::min(total_, std::max(E, W + g)), n.pitch, n.index});
    }
    // Snapping can bring different starts onto one tick, so the notes are sorted again. Chords can
    // then be gathered in one pass with their pitches ascending.
    std::stable_sort(snapped.begin(), snapped.end(), [](const Snapped& x, const Snapped& y) {
        if (x.start != y.start) return x.start < y.start;
        if (x.pitch != y.pitch) return x.pitch < y.pitch;
        return x.index < y.index;
    });

    std::vector<Chord> out;
    for (const Snapped& s : snapped) {
        if (out.empty() || out.back().start != s.start) out.push_back({s.start, s.end, {}, {}});
        Chord& chord = out.back();
        chord.end = std::max(chord.end, s.end);
        // Notes of the same pitch on the same tick share one notehead, and both indices go into
        // its source list. Pitches and sources therefore stay the same length.
        if (chord.pitches.empty() || chord.pitches.back() != s.pitch) {
            chord.pitches.push_back(s.pitch);
            chord.sources.emplace_back();
        }
        chord.sources.back().push_back(s.index);
    }

    // A note is shown until the next chord of its staff begins.
    std::size_t c = 0;
    // Both lists run in the same start order, so the chord counter only moves forward and the
    // search ends at the note's own chord.
    for (const Snapped& s : snapped) {
        while (out[c].start != s.start)
            ++c;
        const Ticks next = c + 1 < out.size() ? out[c + 1].start : total_;
        placements.emplace_back(s.index, staff_, ScoreTicks(s.start), ScoreTicks(s.end),
                                ScoreTicks(std::min(s.end, next)), true);
    }
    return out;
}

// The segments cover the staff from 0 to its end without gaps or overlaps. A chord is cut where
// the next begins: one from 0 to 60 followed by another at 48 becomes 0 to 48. An uncovered
// stretch becomes a segment without pitches, a rest.
std::vector<Segment> StaffReader::segments(const std::vector<Chord>& chords) const {
    std::vector<Segment> out;
    Ticks cursor = 0;
    for (std::size_t i = 0; i < chords.size(); ++i) {
        const Chord& chord = chords[i];
        if (chord.start > cursor) out.push_back({cursor, chord.start, {}, {}});
        const Ticks next = i + 1 < chords.size() ? chords[i + 1].start : total_;
        out.push_back({chord.start, std::min(chord.end, next), chord.pitches, chord.sources});
        cursor = out.back().end;
    }
    if (cursor < total_) out.push_back({cursor, total_, {}, {}});
    return out;
}

std::vector<ScoreMeasure> StaffReader::measures(const std::vector<Segment>& segments) const {
    std::vector<ScoreMeasure> out(static_cast<std::size_t>(measures_));
    const Ticks bar = meter_.bar;
    for (const Segment& segment : segments) {
        const bool isNote = !segment.pitches.empty();
        for (Ticks at = segment.start; at < segment.end;) {
            const Ticks m = at / bar;
            const Ticks barStart = m * bar;
            const Ticks barEnd = barStart + bar;
            const Ticks pieceEnd = std::min(segment.end, barEnd);
            auto& events = out[static_cast<std::size_t>(m)].events;
            // A rest covering a full bar becomes one measure rest. A longer rest gives one for
            // each bar it fills, with its partial ends notated normally.
            if (!isNote && at == barStart && pieceEnd == barEnd) {
                events.push_back(measureRest(bar));
            } else {
                auto piece = notate(barStart, at - barStart, pieceEnd - barStart, isNote);
                for (std::size_t i = 0; i < piece.size(); ++i) {
                    ScoreEvent& e = piece[i];
                    if (isNote) {
                        e.pitches = segment.pitches;
                        e.sources = segment.sources;
                        // Pieces of one note are tied together within the bar, and the last is
                        // tied onwards if the note crosses the bar line. With bars of 192, a note
                        // from 144 to 240 gives a tied quarter and then an untied one in the next
                        // bar.
                        e.tiedToNext = i + 1 < piece.size() || segment.end > barEnd;
                    }
                    events.push_back(std::move(e));
                }
            }
            at = pieceEnd;
        }
    }
    return out;
}

// The events of a piece from `a` to `end` (ticks within the bar starting at `barStart`).
std::vector<ScoreEvent> StaffReader::notate(Ticks barStart, Ticks a, Ticks end, bool isNote) const {
    std::vector<ScoreEvent> out;
    const Ticks e = meter_.beat;
    const auto& half = meter_.half;
    auto tripletAt = [&](Ticks tickInBar) { return isTripletBeatAt(barStart + tickInBar); };
    // Only a half-bar point strictly inside the length counts. With the half at 96, a length of 96
    // from tick 48 crosses it, but one starting or ending at 96 does not.
    auto crossesHalf = [&](Ticks from, Ticks length) {
        return half && from < *half && *half < from + length;
    };
    auto push = [&](Ticks length, NoteValue value, std::int64_t dots, bool triplet = false) {
        out.push_back(plainEvent(a, length, value, dots, triplet));
        a += length;
    };
    // Adds a single event, the longest plain value that fits, and leaves any remainder to the next
    // pass of the loop below. Room under 12 ticks matches no table row, so it is written as a
    // sixteenth that keeps its real length; without this the loop would not advance.
    auto fillTo = [&](Ticks limit) {
        const Ticks room = limit - a;
        if (room < 12) return push(room, NoteValue::sixteenth, 0);
        for (const ValueRow& row : valueTable)
            if (row.ticks <= room) return push(row.ticks, row.value, row.dots);
    };

    while (a < end) {
        const Ticks beatStart = a / e * e;
        const Ticks limit = std::min(beatStart + e, end);
        const Ticks d = limit - a;

        if (tripletAt(a)) {
            // In a triplet beat, a piece filling the whole beat needs no triplet and gets a plain
            // value. Otherwise 32 ticks are tried before 16, because a piece of 32 would pass the
            // smaller test too. Positions off the triplet grid are filled with plain values, and
            // no piece here goes beyond the beat.
            if (a == beatStart && d == e) {
                push(e, noteValueFromTicks(ScoreTicks(e)).value_or(NoteValue::quarter), 0);
            } else if ((a - beatStart) % tripletStep == 0 && d >= 32) {
                push(32, NoteValue::quarter, 0, true);
            } else if ((a - beatStart) % tripletStep == 0 && d >= 16) {
                push(16, NoteValue::eighth, 0, true);
            } else {
                fillTo(limit);
            }
            continue;
        }

        if (a > beatStart) {
            // A note on the off-beat eighth with at least a quarter left is written as one quarter
            // across the beat instead of two tied eighths. From tick 24 this is allowed; from 72
            // with the half at 96 it is not, as the middle of the bar would be hidden.
            const bool syncopation = e == 48 && isNote && a - beatStart == 24 && end - a >= 48 &&
                                     !crossesHalf(a, 48) && !tripletAt(beatStart + e);
            if (syncopation) {
                push(48, NoteValue::quarter, 0);
            } else {
                fillTo(limit);
            }
            continue;
        }

        const ValueRow* chosen = nullptr;
        for (const ValueRow& row : valueTable) {
            const Ticks w = row.ticks;
            if (end - a < w) continue;
            // A rest, or a note not starting the bar, may not hide the half. With the half at 96,
            // a note from 48 to 192 becomes a quarter tied to a half, and a rest from 0 to 144
            // becomes a half and a quarter, while a note there is one dotted half.
            if (crossesHalf(a, w) && !(a == 0 && isNote)) continue;
            // In compound meters a value longer than a beat must end on a beat: with beats of 72,
            // a half of 96 from tick 0 ends 24 past one and is refused.
            if (meter_.compound && !(w <= e || (a + w) % e == 0)) continue;
            // A plain value may not run over a later triplet beat, which has to be written on its
            // own grid. The starting beat was already checked above.
            if (w > e) {
                bool throughTriplet = false;
                for (Ticks t = beatStart + e; t <= a + w - 1 && !throughTriplet; t += e)
                    throughTriplet = tripletAt(t);
                if (throughTriplet) continue;
            }
            chosen = &row;
            break;
        }
        if (chosen) {
            push(chosen->ticks, chosen->value, chosen->dots);
        } else {
            // Reached, for instance, when fewer than 12 ticks remain, too few for any row of the
            // table.
            fillTo(limit);
        }
    }
    return out;
}

std::vector<ScoreMeasure> StaffReader::read(std::vector<Raw> notes,
                                            std::vector<ScorePlacement>& placements) {
    // Tidying and grid building both depend on this start order. Comparing the index last makes
    // the result the same on every run, although std::sort is not stable.
    std::sort(notes.begin(), notes.end(), [](const Raw& x, const Raw& y) {
        if (x.start != y.start) return x.start < y.start;
        if (x.pitch != y.pitch) return x.pitch < y.pitch;
        return x.index < y.index;
    });
    const auto kept = tidied(std::move(notes), placements);
    makeGrid(kept);
    return measures(segments(chords(kept, placements)));
}

}  // namespace

ScoreReading ScoreReader::read(const std::vector<PartNote>& notes,
                               const TimeSignature& timeSignature, std::int64_t bars,
                               ScoreDetail detail, std::int64_t splitPitch, bool singleStaff) {
    const Meter meter = meterOf(timeSignature);

    std::vector<Raw> upper, lower;
    Ticks lastEnd = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const PartNote& note = notes[i];
        if (note.muted) continue;
        const double start = note.start.value() * 48;
        const double end = (note.start.value() + note.length.value()) * 48;
        // The conditions are written as negations so that a NaN fails them and the note is
        // skipped. Notes skipped here get no placement at all, unlike strays.
        if (!(end > 0) || !(std::fabs(start) < mostTicks) || !(end < mostTicks)) continue;
        lastEnd = std::max<Ticks>(lastEnd, static_cast<Ticks>(std::ceil(end)));
        const Raw raw{std::max(0.0, start), end, note.pitch, static_cast<std::int64_t>(i)};
        (singleStaff || note.pitch >= splitPitch ? upper : lower).push_back(raw);
    }
    // Rounds up to whole bars: an end at 193 with bars of 192 gives 2. The last end is taken over
    // both staves, so they get equally many measures.
    const Ticks measures = std::max({(lastEnd + meter.bar - 1) / meter.bar, bars, std::int64_t{1}});

    ScoreReading reading;
    reading.staves.push_back(
        StaffReader(meter, measures, detail, 0).read(std::move(upper), reading.placements));
    if (!singleStaff)
        reading.staves.push_back(
            StaffReader(meter, measures, detail, 1).read(std::move(lower), reading.placements));
    // Strays are placed before a staff's shown notes, and the upper staff before the lower, so the
    // list is not yet in index order.
    std::stable_sort(
        reading.placements.begin(), reading.placements.end(),
        [](const ScorePlacement& x, const ScorePlacement& y) { return x.index < y.index; });
    return reading;
}

std::vector<std::vector<ScoreMeasure>> ScoreReader::readStaves(
    const std::vector<PartNote>& notes, const TimeSignature& timeSignature, std::int64_t bars,
    ScoreDetail detail, std::int64_t splitPitch, bool singleStaff) {
    return read(notes, timeSignature, bars, detail, splitPitch, singleStaff).staves;
}

}  // namespace cadrillo
