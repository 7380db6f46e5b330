/*
 * Turns a written tab part into timed notes and pitch bend events. The repeats are first unrolled
 * into a play order, and links between neighbouring written beats are worked out once. The main
 * pass then walks the played measures with an integer tick clock, adding notes and bends and
 * remembering per string what still sounds. Afterwards ringing notes are lengthened and both lists
 * are put in order; that must come last, because the earlier steps refer to entries by index. The
 * position lookups use the same play order, so they agree with the performance.
 */
#include "core/tabs/TabNotes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cadrillo::TabNotes {

namespace {

// The centre of the 14-bit pitch bend range, 0 to 16383.
constexpr std::int64_t noBend = 8192;
// Positions closer than this count as the same.
constexpr double touching = 1e-9;

// A written note that a note on the same string of the next written beat follows.
struct Link {
    int string = 0;
    int targetFret = 0;
};

// The links out of each written beat, and the strings of each beat whose note is
// reached by a hammer-on, pull-off or slide; both indexed by the beat's reading order.
struct Links {
    std::vector<std::size_t> firstBeat;  // per measure, its first beat's flat index
    std::vector<std::vector<Link>> from;
    std::vector<std::vector<int>> legatoTargets;

    std::optional<int> targetFret(std::size_t flat, int string) const {
        for (const auto& l : from[flat])
            if (l.string == string) return l.targetFret;
        return std::nullopt;
    }
    bool isLegatoTarget(std::size_t flat, int string) const {
        const auto& t = legatoTargets[flat];
        return std::find(t.begin(), t.end(), string) != t.end();
    }
};

Links links(const TabPart& part) {
    Links out;
    std::vector<const TabBeat*> beats;
    for (const auto& m : part.measures) {
        // Recorded for measures without beats too, so the list stays indexed by measure.
        out.firstBeat.push_back(beats.size());
        for (const auto& b : m.beats)
            beats.push_back(&b);
    }
    out.from.resize(beats.size());
    out.legatoTargets.resize(beats.size());
    // Compared as i + 1 < size because size() - 1 would wrap around for a part without beats.
    for (std::size_t i = 0; i + 1 < beats.size(); ++i) {
        for (const auto& note : beats[i]->notes) {
            const TabNote* next = beats[i + 1]->note(note.string);
            // Links reach only the very next written beat, so a rest on the string breaks them. A
            // tied note is no target, since it is not struck.
            if (!next || next->tied) continue;
            out.from[i].push_back(Link{note.string, next->fret});
            if (note.has(TabTechnique::legato) || note.has(TabTechnique::slide))
                out.legatoTargets[i + 1].push_back(note.string);
        }
    }
    return out;
}

struct Point {
    double position;
    std::int64_t value;
};

// The bend curve of one new note: a bend, else a slide into the linked note, else
// vibrato; empty when the note has none of these.
std::vector<Point> bendPoints(const TabNote& note, double o, double l,
                              std::optional<int> linkedFret) {
    std::vector<Point> p;
    // The first match wins: a note with both a bend and vibrato gets only the bend.
    if (const auto bend = note.bend()) {
        const bool release = *bend == TabTechnique::bendRelease;
        // A plain bend rises over the first half of the note. With release the note is split in
        // thirds: over a length of 3 it rises until 1, holds until 2 and falls until 3.
        const double s = release ? l / 3 : l / 2;
        const double a = *bend == TabTechnique::bendHalf ? 1 : 2;
        p = {{o, noBend},
             {o + s / 4, bendValue(a / 4)},
             {o + s / 2, bendValue(a / 2)},
             {o + 3 * s / 4, bendValue(3 * a / 4)},
             {o + s, bendValue(a)}};
        if (release) {
            const double start = o + 2 * l / 3, q = l / 3;
            p.insert(p.end(), {{start, bendValue(2)},
                               {start + q / 4, bendValue(1.5)},
                               {start + q / 2, bendValue(1)},
                               {start + 3 * q / 4, bendValue(0.5)},
                               {start + q, bendValue(0)}});
        }
    } else if (note.has(TabTechnique::slide) && linkedFret) {
        // Limited to the two semitones the bend range covers, so a slide from fret 5 to 9 bends by
        // 2. Being a double, d can be quartered below without integer division.
        const double d = std::clamp(*linkedFret - note.fret, -2, 2);
        // The slide waits for 60 percent of the note and arrives at 90 percent, so the target
        // pitch is reached before the next note is struck.
        const double start = o + 0.6 * l, w = 0.3 * l;
        p = {{start, noBend},
             {start + w / 4, bendValue(d / 4)},
             {start + w / 2, bendValue(d / 2)},
             {start + 3 * w / 4, bendValue(3 * d / 4)},
             {start + w, bendValue(d)}};
    } else if (note.has(TabTechnique::vibrato) && l > 0) {
        // Three cycles a quarter note, about 0.4 semitone deep.
        for (int k = 0;; ++k) {
            // 24 points a quarter note make eight points for each of the three cycles.
            const double d = k / 24.0;
            if (!(d < l)) break;
            const double v = std::round(1638 * std::sin(2 * std::numbers::pi * d * 3)) + noBend;
            p.push_back({o + d, static_cast<std::int64_t>(std::clamp(v, 0.0, 16383.0))});
        }
    }
    return p;
}

ControllerEvent bendEvent(double position, std::int64_t value) {
    return ControllerEvent{ControllerKind::pitchBend(), QuarterNotes(position), value};
}

std::int64_t measureTicks(const TabMeasure& m) {
    return m.ticks().value();
}

}  // namespace

std::int64_t bendValue(double semitones) {
    // One semitone is 4096 steps: 1 gives 12288 and -2 gives 0. 2 would give 16384, one past the
    // range, and is clamped to 16383.
    const double v = std::round(semitones * 4096) + noBend;
    return static_cast<std::int64_t>(std::clamp(v, 0.0, 16383.0));
}

// Semitones above the open string at which the natural harmonic of a fret sounds, used in place of
// the fret: touching fret 7 sounds 19 above. Frets without an entry give none, and build falls
// back to the plain fret.
std::optional<int> harmonicOffset(int fret) {
    switch (fret) {
        case 3:
            return 31;
        case 4:
            return 28;
        case 5:
            return 24;
        case 7:
            return 19;
        case 9:
            return 28;
        case 12:
            return 12;
        case 16:
            return 28;
        case 19:
            return 19;
        case 24:
            return 24;
        default:
            return std::nullopt;
    }
}

// Unrolls the repeats into measure indices. With a repeat from measure 0 to 1 played twice and a
// third measure after it, the order is 0, 1, 0, 1, 2. The cap on the list's size bounds the result
// however large the repeat counts are.
std::vector<std::size_t> playOrder(const TabPart& part) {
    const auto& measures = part.measures;
    std::vector<std::size_t> order;
    // Passes completed of each measure that ends a repeat; 0: none recorded.
    std::vector<int> passes(measures.size(), 0);
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < measures.size() && order.size() < maxPlayedMeasures) {
        const TabMeasure& m = measures[i];
        if (m.repeatStart) start = i;
        order.push_back(i);
        if (!m.repeatEnd) {
            ++i;
            continue;
        }
        // Reaching the end for the first time completes pass 1. With a count of 2 the first visit
        // stores 2 and jumps back; the second finds 2 and goes on.
        const int done = passes[i] == 0 ? 1 : passes[i];
        if (done < *m.repeatEnd) {
            passes[i] = done + 1;
            i = start;
        } else {
            passes[i] = 0;
            // A later repeat end without a start of its own goes back to here, not into the
            // finished repeat.
            start = i + 1;
            ++i;
        }
    }
    return order;
}

QuarterNotes length(const TabPart& part) {
    std::int64_t ticks = 0;
    for (auto i : playOrder(part))
        ticks += measureTicks(part.measures[i]);
    return toQuarterNotes(NoteTicks(ticks));
}

Performance build(const TabPart& part) {
    const auto order = playOrder(part);
    const Links linked = links(part);
    // Strings count from 1, so the per-string tables below have one slot more and leave slot 0
    // empty.
    const auto strings = static_cast<std::size_t>(std::max(part.stringCount(), 0));

    Performance out;
    std::vector<int> noteStrings;
    std::vector<bool> lengthen;
    // Per string, the index of its latest note and of the bend reset at that note's end. Indices
    // are kept because the vectors grow and would invalidate pointers.
    std::vector<std::optional<std::size_t>> sounding(strings + 1), pendingReset(strings + 1);
    std::vector<const TabNote*> lowestFirst;

    // Time is summed in whole ticks and converted afresh for each beat, so rounding errors do not
    // build up.
    std::int64_t t = 0;
    for (const std::size_t mi : order) {
        const TabMeasure& measure = part.measures[mi];
        for (std::size_t bi = 0; bi < measure.beats.size(); ++bi) {
            const TabBeat& beat = measure.beats[bi];
            const std::int64_t ticks = beat.duration.ticks().value();
            const double o = toQuarterNotes(NoteTicks(t)).value();
            const double l = toQuarterNotes(NoteTicks(ticks)).value();
            const double end = toQuarterNotes(NoteTicks(t + ticks)).value();
            // The links are indexed by written beat, so each pass of a repeat finds the same ones.
            const std::size_t flat = linked.firstBeat[mi] + bi;
            const bool palmMute = beat.has(TabBeatEffect::palmMute);
            // The strings share one list of bend events, so only one note a beat may bend: the
            // first that yields a curve, counted from the lowest string.
            bool bent = false;

            lowestFirst.clear();
            for (const auto& n : beat.notes)
                lowestFirst.push_back(&n);
            std::stable_sort(
                lowestFirst.begin(), lowestFirst.end(),
                [](const TabNote* a, const TabNote* b) { return a->string > b->string; });

            for (const TabNote* note : lowestFirst) {
                if (!part.hasString(note->string)) continue;
                const auto s = static_cast<std::size_t>(note->string);
                // A tie strikes nothing but stretches the held note to the end of this beat, and
                // moves its bend reset along so the pitch does not snap back early. With no note
                // to hold on to, the tied note is struck as a new one.
                if (note->tied && sounding[s]) {
                    PartNote& held = out.notes[*sounding[s]];
                    held.length = QuarterNotes(end - held.start.value());
                    if (pendingReset[s]) out.bends[*pendingReset[s]].position = QuarterNotes(end);
                    continue;
                }
                // From here a tie belongs to the new note, so it must no longer move the previous
                // note's reset.
                pendingReset[s].reset();
                const auto harmonic =
                    note->has(TabTechnique::harmonic) ? harmonicOffset(note->fret) : std::nullopt;
                const long pitch = static_cast<long>(*part.openNote(note->string)) + part.capo() +
                                   harmonic.value_or(note->fret);
                if (pitch < 0 || pitch > 127) {
                    // A pitch outside the MIDI range is left out, and the string is cleared so
                    // that a later tie does not stretch an older note.
                    sounding[s].reset();
                    continue;
                }
                // Notes reached by legato or slide are softer, as they are not picked anew.
                int velocity = linked.isLegatoTarget(flat, note->string) ? 70 : 100;
                if (note->has(TabTechnique::ghost)) velocity -= 40;
                if (note->has(TabTechnique::tap)) velocity -= 20;
                if (palmMute) velocity -= 15;
                // The reductions add up: 70 less 40, 20 and 15 would be -5, and a note-on with
                // velocity 0 means note-off in MIDI.
                velocity = std::max(velocity, 1);
                // Palm muting halves the note, up to an eighth note at most: a half note of length
                // 2 lasts 0.5.
                double noteLength = palmMute ? std::min(l / 2, 0.5) : l;
                // Dead notes override the velocity and length worked out above.
                if (note->has(TabTechnique::dead)) {
                    velocity = 40;
                    noteLength = 0.125;
                }
                const auto targetFret = linked.targetFret(flat, note->string);
                sounding[s] = out.notes.size();
                out.notes.emplace_back(static_cast<std::uint8_t>(pitch), QuarterNotes(o),
                                       QuarterNotes(noteLength),
                                       static_cast<std::uint8_t>(velocity));
                // This list and lengthen run parallel to out.notes, so each new note must add one
                // entry to both.
                noteStrings.push_back(note->string);
                lengthen.push_back(
                    beat.has(TabBeatEffect::letRing) ||
                    ((note->has(TabTechnique::legato) || note->has(TabTechnique::slide)) &&
                     targetFret));
                if (bent) continue;
                const auto points = bendPoints(*note, o, l, targetFret);
                if (points.empty()) continue;
                bent = true;
                // Points at the beat's end are dropped because the reset takes that place; the
                // last point of a release is one of them.
                for (const auto& p : points)
                    if (p.position < end - touching)
                        out.bends.push_back(bendEvent(p.position, p.value));
                // Taken before the push, this is the index the reset is about to get.
                pendingReset[s] = out.bends.size();
                out.bends.push_back(bendEvent(end, noBend));
            }
            t += ticks;
        }
    }

    // Notes are appended in time order, so each string's notes are in time order too.
    const double performanceEnd = toQuarterNotes(NoteTicks(t)).value();
    std::vector<std::vector<std::size_t>> byString(strings + 1);
    for (std::size_t i = 0; i < out.notes.size(); ++i)
        byString[static_cast<std::size_t>(noteStrings[i])].push_back(i);
    for (const auto& list : byString) {
        for (std::size_t k = 0; k < list.size(); ++k) {
            if (!lengthen[list[k]]) continue;
            PartNote& note = out.notes[list[k]];
            const double start = note.start.value();
            double until = performanceEnd;
            for (std::size_t j = k + 1; j < list.size(); ++j) {
                const double next = out.notes[list[j]].start.value();
                // Notes struck at the same moment on the same string do not cut each other off;
                // only a later start does.
                if (next > start + touching) {
                    until = next;
                    break;
                }
            }
            // Lengthening only ever extends, so a note already stretched by ties keeps its length.
            if (until - start > note.length.value()) note.length = QuarterNotes(until - start);
        }
    }

    // Starts the performance from a centred pitch. Inserting at the front shifts the stored reset
    // indices, so it has to wait until they are no longer needed.
    if (!out.bends.empty()) out.bends.insert(out.bends.begin(), bendEvent(0, noBend));
    // Notes are appended in time order, so sorting by start, then pitch only sorts the
    // notes struck together. Events are in order but for resets moved by ties.
    for (auto group = out.notes.begin(); group != out.notes.end();) {
        const auto end = std::find_if(group, out.notes.end(),
                                      [&](const PartNote& n) { return n.start != group->start; });
        // This reorders out.notes, so the parallel per-note lists no longer match it from here on.
        std::stable_sort(group, end,
                         [](const PartNote& a, const PartNote& b) { return a.pitch < b.pitch; });
        group = end;
    }
    const auto byPosition = [](const ControllerEvent& a, const ControllerEvent& b) {
        return a.position < b.position;
    };
    // A stable sort keeps a reset ahead of a bend curve that begins at the same position, as the
    // reset was appended earlier.
    if (!std::is_sorted(out.bends.begin(), out.bends.end(), byPosition))
        std::stable_sort(out.bends.begin(), out.bends.end(), byPosition);
    return out;
}

// Runs the whole build and keeps only one half, as bends does; a caller that needs both should
// call build once.
std::vector<PartNote> notes(const TabPart& part) {
    return build(part).notes;
}

std::vector<ControllerEvent> bends(const TabPart& part) {
    return build(part).bends;
}

std::vector<std::vector<QuarterNotes>> beatStarts(const TabPart& part) {
    std::vector<std::optional<std::int64_t>> first(part.measures.size());
    std::int64_t t = 0;
    for (auto i : playOrder(part)) {
        // Only the first time a measure is played counts, so repeated measures report their first
        // pass.
        if (!first[i]) first[i] = t;
        t += measureTicks(part.measures[i]);
    }
    std::vector<std::vector<QuarterNotes>> out;
    out.reserve(part.measures.size());
    for (std::size_t m = 0; m < part.measures.size(); ++m) {
        // A measure the play order never reaches is placed at the end of the performance, where t
        // now stands.
        std::int64_t at = first[m].value_or(t);
        std::vector<QuarterNotes> starts;
        for (const auto& b : part.measures[m].beats) {
            starts.push_back(toQuarterNotes(NoteTicks(at)));
            at += b.duration.ticks().value();
        }
        out.push_back(std::move(starts));
    }
    return out;
}

// Finds the written measure and beat sounding at a played position, so each pass of a repeat maps
// to the same indices. A beat includes its start but not its end; a position at or past the end
// gives none.
std::optional<std::pair<std::size_t, std::size_t>> writtenPosition(const TabPart& part,
                                                                   QuarterNotes position) {
    const double x = position.value();
    // Written as a negation so that NaN is turned away along with negative positions.
    if (!(x >= 0)) return std::nullopt;
    std::int64_t t = 0;
    for (auto mi : playOrder(part)) {
        const auto& beats = part.measures[mi].beats;
        for (std::size_t bi = 0; bi < beats.size(); ++bi) {
            const std::int64_t ticks = beats[bi].duration.ticks().value();
            const double start = toQuarterNotes(NoteTicks(t)).value();
            const double end = toQuarterNotes(NoteTicks(t + ticks)).value();
            if (start <= x && x < end) return std::pair{mi, bi};
            t += ticks;
        }
    }
    return std::nullopt;
}

}  // namespace cadrillo::TabNotes
