/*
 * Settles tempo, meter and origin once in make, then uses them in place to turn seconds into
 * quarter notes. place first picks the bar that becomes position 0, then converts notes and their
 * bends, and last fits everything into a whole number of bars. The beat map and the steady tempo
 * differ only in the origin and in the conversion from seconds; the later steps are the same for
 * both.
 */
#include "core/analysis/NoteFinderPlacement.h"

#include <algorithm>
#include <cmath>

#include "core/analysis/NoteFinderWindows.h"

namespace cadrillo {

namespace {

TimeSignature usable(TimeSignature meter) {
    return meter.isValid() ? meter : TimeSignature::fourFour;
}

// Three bins make a semitone of 4096 steps around the centre 8192, so a bend of 3 gives 12288. A
// bend of 6 would give 16384 and is held at 16383, the greatest 14-bit value.
std::int64_t bendValue(int bend) {
    return std::clamp<std::int64_t>(
        8192 + static_cast<std::int64_t>(std::round(bend * 4096.0 / 3.0)), 0, 16383);
}

}  // namespace

NoteFinderPlacement NoteFinderPlacement::make(const Take& take, std::optional<BeatMap> beats,
                                              std::optional<MeterTempo> bpmHint,
                                              std::optional<MeterBPM> songBPM,
                                              TimeSignature songTimeSignature) {
    NoteFinderPlacement p;
    if (beats) {
        // The map's beats are the meter's.
        p.bpm = songBPM ? unrounded(*songBPM) : MeterTempo(std::round(beats->averageBPM()));
        p.timeSignature = take.timeSignature.value_or(songTimeSignature);
        // Moved last, because the mean tempo above is still read from the map.
        p.beats = std::move(beats);
    } else if (!take.bpm) {
        p.bpm = bpmHint && bpmHint->value() > 0 ? *bpmHint
                : songBPM                       ? unrounded(*songBPM)
                                                : MeterTempo(120);
        p.timeSignature = songTimeSignature;
    } else {
        p.bpm = unrounded(*take.bpm);
        // This sets a downbeat even when the take has none of its own, so hasDownbeat is true for
        // a take with a tempo.
        p.downbeat = take.downbeatOffset.value_or(Seconds(0)) + take.latencyOffset;
        p.timeSignature = take.timeSignature.value_or(songTimeSignature);
    }
    return p;
}

NoteFinderPlacement NoteFinderPlacement::make(const Take& take, std::optional<MeterTempo> bpmHint,
                                              std::optional<MeterBPM> songBPM,
                                              TimeSignature songTimeSignature) {
    return make(take, std::nullopt, bpmHint, songBPM, songTimeSignature);
}

double NoteFinderPlacement::quartersPerBeat() const {
    return 4.0 / static_cast<double>(usable(timeSignature).unit);
}

double NoteFinderPlacement::quartersPerBar() const {
    const auto meter = usable(timeSignature);
    return static_cast<double>(meter.beats) * 4.0 / static_cast<double>(meter.unit);
}

double NoteFinderPlacement::quartersPerSecond() const {
    // The tempo counts the meter's beats, not quarters: 120 in 6/8 is two eighths a second, or one
    // quarter.
    return bpm.value() / 60.0 * quartersPerBeat();
}

NoteFinderPlacement::Result NoteFinderPlacement::place(std::vector<FoundNote> found,
                                                       NoteSource source) const {
    std::stable_sort(found.begin(), found.end(), [](const FoundNote& a, const FoundNote& b) {
        return a.startFrame != b.startFrame ? a.startFrame < b.startFrame : a.pitch < b.pitch;
    });
    Result result;
    result.fixedTempo = !beats;
    const double perBeat = quartersPerBeat();
    const auto beatsPerBar = usable(timeSignature).beats;

    double firstBeat = 0;
    if (beats) {
        const auto r = beats->barOne;
        Seconds earliest = beats->times[static_cast<std::size_t>(r)];
        if (!found.empty()) {
            earliest = found.front().startTime();
            for (const auto& n : found)
                earliest = std::min(earliest, n.startTime());
        }
        // A note up to a sixteenth before a bar line counts as in the bar it begins.
        const auto barIndex = static_cast<std::int64_t>(
            std::floor((beats->beatPosition(earliest) + 0.25 / perBeat - static_cast<double>(r)) /
                       static_cast<double>(beatsPerBar)));
        // In 4/4 with r = 0, an earliest note at beat 3.8 gives floor(4.05 / 4) = 1, so beat 4
        // becomes position 0 and firstBar is 2. The note itself lies at -0.2 quarters.
        firstBeat = static_cast<double>(r + beatsPerBar * barIndex);
        result.firstBar = barIndex + 1;
    }
    auto quarters = [&](Seconds t) {
        if (beats) return (beats->beatPosition(t) - firstBeat) * perBeat;
        return (t - downbeat.value_or(Seconds(0))).value() * quartersPerSecond();
    };

    for (const auto& n : found) {
        const double s = quarters(n.startTime());
        const double e = quarters(n.endTime());
        // The same sixteenth as in the choice of the bar, so the two must change together. The
        // tiny excess lets a note at exactly -0.25 survive rounding.
        if (s < -0.250000001) continue;
        // An early note is moved to 0 but keeps its end: -0.2 to 0.8 becomes 0 with a length of
        // 0.8.
        const double start = std::max(s, 0.0);
        // Written as a negation so that a NaN position is dropped as well.
        if (!(start < e) || n.pitch > 127 || n.pitch < 0) continue;
        // An amplitude of 0.5 becomes 64. The floor is 1 because MIDI reads a note-on with
        // velocity 0 as a note-off.
        const auto velocity = std::clamp<std::int64_t>(
            static_cast<std::int64_t>(std::round(static_cast<double>(n.amplitude) * 127)), 1, 127);
        result.notes.emplace_back(static_cast<std::uint8_t>(n.pitch), QuarterNotes(start),
                                  QuarterNotes(e - start), static_cast<std::uint8_t>(velocity));

        // A bend other than 0 also proves that the list is not empty, which bends[0] and back()
        // below rely on.
        const bool bent =
            n.bends && std::any_of(n.bends->begin(), n.bends->end(), [](int b) { return b != 0; });
        if (source.wantsBends() && bent) {
            auto& events = result.controllers;
            const auto& bends = *n.bends;
            // The previous note's return to the centre would share this position with the new
            // note's first bend, so it gives way.
            if (!events.empty() && events.back().position == QuarterNotes(start) &&
                events.back().value == 8192)
                events.pop_back();
            auto add = [&](double at, std::int64_t value) {
                events.push_back({ControllerKind::pitchBend(), QuarterNotes(at), value});
            };
            const auto count = bends.size();
            add(start, bendValue(bends[0]));
            // Writes changes only. The values are spread so that the last falls on the note's end:
            // of five values, the one at k = 2 lies halfway.
            for (std::size_t k = 1; k < count; ++k)
                if (bendValue(bends[k]) != bendValue(bends[k - 1]))
                    add(start + (e - start) * static_cast<double>(k) /
                                    static_cast<double>(std::max<std::size_t>(count - 1, 1)),
                        bendValue(bends[k]));
            if (bendValue(bends.back()) != 8192) add(e, 8192);
        }
    }

    double greatestEnd = 0;
    for (const auto& note : result.notes)
        greatestEnd = std::max(greatestEnd, (note.start + note.length).value());
    // The small subtraction keeps a rounding error from adding a bar: in 4/4 an end of 4.000000001
    // stays one bar, while 9 gives three. Without notes the clamp makes it one.
    const double bars = std::ceil(greatestEnd / quartersPerBar() - 0.000000001);
    result.bars = static_cast<std::int64_t>(std::clamp(std::isnan(bars) ? 1.0 : bars, 1.0, 999.0));
    const QuarterNotes partEnd = QuarterNotes(quartersPerBar() * static_cast<double>(result.bars));
    // Notes past the end go first, so the remaining length below is above zero for those that
    // stay.
    std::erase_if(result.notes, [&](const PartNote& note) { return !(note.start < partEnd); });
    for (auto& note : result.notes)
        note.length = std::min(note.length, partEnd - note.start);
    // An event exactly at the end stays, so a last note ending there keeps its return to the
    // centre.
    std::erase_if(result.controllers,
                  [&](const ControllerEvent& event) { return event.position > partEnd; });
    return result;
}

}  // namespace cadrillo

std::size_t std::hash<cadrillo::NoteFinderPlacement>::operator()(
    const cadrillo::NoteFinderPlacement& p) const noexcept {
    std::size_t h = std::hash<cadrillo::MeterTempo>{}(p.bpm);
    // Multiplying before each value makes the order count, so swapped beats and unit hash
    // differently.
    auto mix = [&h](std::size_t v) { h = h * 1099511628211ULL ^ v; };
    mix(p.downbeat ? std::hash<cadrillo::Seconds>{}(*p.downbeat) : 0x9e37);
    mix(std::hash<std::int64_t>{}(p.timeSignature.beats));
    mix(std::hash<std::int64_t>{}(p.timeSignature.unit));
    mix(p.beats.has_value());
    if (p.beats) {
        for (auto t : p.beats->times)
            mix(std::hash<cadrillo::Seconds>{}(t));
        mix(std::hash<std::int64_t>{}(p.beats->barOne));
    }
    return h;
}
