/*
 * Turns score marks into played velocities and lengths. velocities() places the notes through the
 * reading, gathers each staff's dynamics and hairpins with levelEvents(), and asks level() for the
 * loudness at a note's tick. The result is shifted by the note's distance from the median
 * velocity, so differences between notes survive. Articulations then adjust velocity and length,
 * and slurs stretch notes to the next onset. Notes that are muted or have no placement pass
 * through unchanged.
 */
#include "core/score/ScorePerformance.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "core/score/PlacementIndex.h"
#include "core/score/ScoreCaret.h"
#include "core/score/ScoreMeter.h"

namespace cadrillo {

namespace {

// Levels are on the MIDI velocity scale. An sfz, sf or fz gives this one on its own tick and
// leaves the running level as it was.
constexpr double accentLevel = 120;
// An fp gives 96 on its own tick and 50 afterwards.
constexpr double fortePianoAccent = 96;
constexpr double fortePianoAfter = 50;
constexpr double hairpinStep = 32;

bool isAccentDynamic(Dynamic d) {
    return d == Dynamic::sfz || d == Dynamic::sf || d == Dynamic::fz;
}

// The level a hairpin from `d` to `n` reaches: the first level dynamic (or fp) within a
// window after its end, else 32 more or less than where it started.
double hairpinTarget(const HairpinMark& hairpin, const ScorePerformance::LevelEvents& events,
                     ScoreTicks window, double from) {
    // The events are in tick order, so the earliest match wins, and a dynamic exactly at the
    // hairpin's end counts. Accents are passed over. Without a match a crescendo from 65 aims at
    // 97, and one from 112 stops at 127.
    for (const auto& [tick, event] : events) {
        const auto* dynamic = std::get_if<DynamicMark>(&event);
        if (!dynamic || tick < hairpin.end || tick > hairpin.end + window) continue;
        if (auto v = velocity(dynamic->dynamic)) return *v;
        if (dynamic->dynamic == Dynamic::fp) return fortePianoAccent;
    }
    const double target = from + (hairpin.kind == HairpinKind::cresc ? hairpinStep : -hairpinStep);
    return std::clamp(target, 1.0, 127.0);
}

}  // namespace

ScorePerformance::LevelEvents ScorePerformance::levelEvents(const ScoreMarks& marks,
                                                            std::int64_t staff) {
    LevelEvents events;
    for (const DynamicMark& d : marks.dynamics)
        if (d.staff == staff) events.emplace_back(d.tick, d);
    for (const HairpinMark& h : marks.hairpins)
        if (h.staff == staff) events.emplace_back(h.start, h);
    // The variant's index breaks ties on one tick. level() relies on this order, because a hairpin
    // starts from the level left by the events before it. Equal entries keep their order in the
    // marks.
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return a.second.index() < b.second.index();
    });
    return events;
}

// Replays the staff's events up to the tick, carrying the running level in current. It stays empty
// until a level, an fp or a hairpin sets it, and an empty result leaves the note's velocity alone.
// The median serves only as the starting level of a hairpin with nothing before it.
std::optional<double> ScorePerformance::level(ScoreTicks at, const LevelEvents& events,
                                              ScoreTicks window, double median) {
    std::optional<double> current;
    // Dynamics inside a finished hairpin are not applied again.
    bool skipping = false;
    ScoreTicks skipFrom = ScoreTicks(0), skipTo = ScoreTicks(0);
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& [tick, event] = events[i];
        if (tick > at) continue;
        if (const auto* dynamic = std::get_if<DynamicMark>(&event)) {
            if (skipping && skipFrom <= tick && tick <= skipTo) continue;
            if (auto v = velocity(dynamic->dynamic)) {
                current = *v;
            } else if (isAccentDynamic(dynamic->dynamic)) {
                if (tick == at) return accentLevel;
            } else if (tick == at) {
                return fortePianoAccent;
            } else {
                current = fortePianoAfter;
            }
            continue;
        }

        const auto& hairpin = std::get<HairpinMark>(event);
        const ScoreTicks d = hairpin.start, n = hairpin.end;
        double r = current.value_or(median);
        ScoreTicks f = d;
        // Dynamics strictly inside the hairpin and already reached restart the ramp: r becomes the
        // new starting level and f the tick it starts from. A dynamic on the hairpin's first tick
        // is not looked at here, as it must already be in current.
        for (std::size_t j = i + 1; j < events.size(); ++j) {
            const auto& [g, later] = events[j];
            const auto* dynamic = std::get_if<DynamicMark>(&later);
            if (!dynamic || !(d < g && g < n && g <= at)) continue;
            if (auto v = velocity(dynamic->dynamic)) {
                r = *v;
                f = g;
            } else if (isAccentDynamic(dynamic->dynamic)) {
                if (g == at) return accentLevel;
            } else if (g == at) {
                return fortePianoAccent;
            } else {
                r = fortePianoAfter;
                f = g;
            }
        }
        const double target = hairpinTarget(hairpin, events, window, r);
        if (at < n) {
            if (f >= n) return r;
            // With p at tick 0, a crescendo from 0 to 96 and f at 96, tick 48 gives 50 + (96 - 50)
            // x 48 / 96 = 73.
            return r + (target - r) * static_cast<double>((at - f).value()) /
                           static_cast<double>((n - f).value());
        }
        current = target;
        // The ramp has already taken in the dynamics strictly between start and end, so the outer
        // loop must pass over them or they would undo the target. One on the end tick still
        // applies. A hairpin shorter than 2 ticks has no tick in between.
        skipping = (n - d).value() >= 2;
        skipFrom = d + ScoreTicks(1);
        skipTo = n - ScoreTicks(1);
    }
    return current;
}

std::vector<PartNote> ScorePerformance::velocities(const std::vector<PartNote>& notes,
                                                   const ScoreReading& reading,
                                                   const ScoreMarks& marks,
                                                   const TimeSignature& timeSignature) {
    if (marks.isEmpty()) return notes;
    std::vector<int> played;
    for (const PartNote& n : notes)
        if (!n.muted) played.push_back(n.velocity);
    if (played.empty()) return notes;
    std::sort(played.begin(), played.end());
    // The lower middle for an even count: 60, 70, 80, 90 gives 70. Muted notes are left out so
    // that they do not shift it.
    const double median = played[(played.size() - 1) / 2];
    const ScoreTicks window = ticksPerBeat(timeSignature);
    const PlacementIndex placements(reading);

    // Per staff: its level events, and its onsets by tick with the smallest note start
    // from each onset on.
    struct Staff {
        LevelEvents events;
        std::vector<std::pair<ScoreTicks, double>> onsets;
        std::vector<double> earliestFrom;
    };
    std::map<std::int64_t, Staff> staves;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        // Placements are looked up by the note's index in the vector, so the reading has to come
        // from these same notes in this order.
        const ScorePlacement* p = placements.find(static_cast<std::int64_t>(i));
        if (!p || notes[i].muted) continue;
        staves[p->staff].onsets.emplace_back(p->tick, notes[i].start.value());
    }
    for (auto& [index, staff] : staves) {
        staff.events = levelEvents(marks, index);
        std::stable_sort(staff.onsets.begin(), staff.onsets.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        staff.earliestFrom.resize(staff.onsets.size());
        double earliest = HUGE_VAL;
        // Filled from the back as a running minimum, because played starts need not follow the
        // written order: starts 0, 1.1, 1.0 give 0, 1.0, 1.0.
        for (std::size_t k = staff.onsets.size(); k-- > 0;)
            staff.earliestFrom[k] = earliest = std::min(earliest, staff.onsets[k].second);
    }

    std::unordered_map<ScoreCaret, const ArticulationMark*> articulationsAt;
    // try_emplace keeps the first mark of a staff and tick. The map points into
    // marks.articulations, which stays unchanged during the call.
    for (const ArticulationMark& mark : marks.articulations)
        articulationsAt.try_emplace({mark.staff, mark.tick}, &mark);

    std::vector<PartNote> out = notes;
    for (std::size_t i = 0; i < out.size(); ++i) {
        PartNote& note = out[i];
        const ScorePlacement* p = placements.find(static_cast<std::int64_t>(i));
        if (note.muted || !p) continue;
        // The first loop made an entry for the staff of each note that gets this far, so the
        // lookup adds none.
        const Staff& staff = staves[p->staff];

        const auto found = articulationsAt.find({p->staff, p->tick});
        const ArticulationMark* marked = found == articulationsAt.end() ? nullptr : found->second;
        auto has = [&](Articulation a) { return marked && marked->contains(a); };

        double v = note.velocity;
        if (auto L = level(p->tick, staff.events, window, median))
            v = std::round(*L) + note.velocity - median;
        if (has(Articulation::accent)) v += 20;
        if (has(Articulation::marcato)) v += 30;
        // The floor is 1 because a MIDI note-on with velocity 0 means note off.
        note.velocity = static_cast<std::uint8_t>(v <= 1 ? 1 : std::min(v, 127.0));

        // The written length in quarters, at 48 ticks each; the length below is the played one.
        const double W = static_cast<double>((p->endTick - p->tick).value()) / 48;
        double length = note.length.value();
        if (!has(Articulation::staccato) && !has(Articulation::staccatissimo)) {
            const auto slur =
                std::find_if(marks.slurs.begin(), marks.slurs.end(), [&](const SlurMark& s) {
                    // The end tick is excluded, so the last slurred note keeps its own length.
                    return s.staff == p->staff && s.start <= p->tick && p->tick < s.end;
                });
            if (slur != marks.slurs.end()) {
                // Finds the first onset on a later tick, which skips the other notes of the same
                // chord.
                const auto after = std::upper_bound(
                    staff.onsets.begin(), staff.onsets.end(), p->tick,
                    [](ScoreTicks t, const auto& onset) { return t < onset.first; });
                if (after != staff.onsets.end()) {
                    const double next =
                        staff.earliestFrom[static_cast<std::size_t>(after - staff.onsets.begin())];
                    // A following note played no later than this one would give a zero or negative
                    // length, so the note then keeps its own.
                    if (next > note.start.value()) length = next - note.start.value();
                }
            }
        }
        // Tenuto raises the length to at least the written one and must come before the caps,
        // which only shorten. A quarter with tenuto and staccato goes to 1 and then 0.5. Among
        // several caps the smallest decides, and a note already shorter is left alone.
        if (has(Articulation::tenuto) && length <= W) length = W;
        if (has(Articulation::marcato) && 0.75 * W < length) length = 0.75 * W;
        if (has(Articulation::staccato) && 0.5 * W < length) length = 0.5 * W;
        if (has(Articulation::staccatissimo) && 0.25 * W < length) length = 0.25 * W;
        note.length = QuarterNotes(length);
    }
    return out;
}

}  // namespace cadrillo
