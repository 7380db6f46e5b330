// A drum machine rendered to General MIDI drum notes.

#include <algorithm>

#include "core/drums/DrumMachine.h"
#include "core/drums/DrummerPlan.h"

namespace cadrillo {

namespace {

// Divisions by the meter never see a unit the readers would refuse.
TimeSignature playable(TimeSignature meter) {
    return meter.isValid() ? meter : TimeSignature::fourFour;
}

// A 4/4 bar gives 4.0 and 7/8 gives 3.5; the arithmetic stays in double so that an odd count of
// eighths keeps its half quarter.
double quartersPerBar(TimeSignature meter) {
    return static_cast<double>(meter.beats) * 4.0 / static_cast<double>(meter.unit);
}

struct PlayItem {
    const DrumPattern* pattern;
    // Counted in bars from zero. None for a chain pattern, which starts wherever the one before it
    // ended.
    std::optional<std::int64_t> startBar;
    DrummerContext context;
};

}  // namespace

std::vector<PartNote> DrumMachine::notes(TimeSignature songMeter) const {
    const TimeSignature meter = playable(songMeter);
    std::vector<PlayItem> playList;
    // Regions and chain are never mixed: a single region is enough to leave the chain out, even if
    // its pattern is not found and nothing plays.
    if (!regions.empty()) {
        for (std::size_t i = 0; i < regions.size(); ++i)
            if (const DrumPattern* p = pattern(regions[i].pattern))
                playList.push_back(
                    {p, regions[i].start, regionContext(static_cast<std::int64_t>(i), meter)});
    } else {
        for (const DrumPattern* p : chainPatterns())
            playList.push_back({p, std::nullopt, DrummerContext{}});
    }

    const std::int64_t perBar = stepsPerBar(meter);
    const double stepLength = 1.0 / static_cast<double>(stepsPerBeat);
    // At four steps per beat a step is 0.25 quarters, so a swing of 50 delays by 0.25 * 0.5 * 2/3,
    // about 0.083, and 100 by two thirds of a step. Other grids play straight.
    const double swingDelay =
        stepsPerBeat == 4 ? stepLength * (static_cast<double>(swing) / 100.0 * 0.6666666666666666)
                          : 0.0;

    std::vector<PartNote> out;
    std::int64_t cursor = 0;
    for (const auto& item : playList) {
        // A region sets the cursor outright, so regions may leave gaps or overlap, and overlapping
        // ones both sound.
        if (item.startBar) cursor = *item.startBar;
        const DrumPattern& p = *item.pattern;
        if (p.drummer) {
            // Drummer hits are placed in quarters from the pattern's first bar, and the machine's
            // swing is not added to them.
            const double barStart = quartersPerBar(meter) * static_cast<double>(cursor);
            for (const auto& hit :
                 Drummer::hits(*p.drummer, p.bars, meter.beats, meter.unit, item.context))
                out.emplace_back(midiNote(hit.voice), QuarterNotes(barStart + hit.position.value()),
                                 QuarterNotes(0.125), hit.velocity);
        } else {
            const std::int64_t total = p.bars * perBar;
            // Counted in steps, not quarters: with 16 steps to the bar, bar 2 starts at step 32,
            // which stepLength 0.25 turns into quarter 8.
            const double firstStep = static_cast<double>(perBar) * static_cast<double>(cursor);
            for (auto voice : DrumVoices::all) {
                const auto row = p.row(voice, total);
                for (std::size_t j = 0; j < row.size(); ++j) {
                    if (row[j] == DrumStep::off) continue;
                    // Odd steps of the pattern itself are the swung ones.
                    const double delay = j % 2 == 1 ? swingDelay : 0.0;
                    const double start = delay + stepLength * (firstStep + static_cast<double>(j));
                    const int velocity = row[j] == DrumStep::accent ? DrumSteps::accentVelocity
                                                                    : DrumSteps::onVelocity;
                    out.emplace_back(midiNote(voice), QuarterNotes(start),
                                     QuarterNotes(stepLength * 0.5),
                                     static_cast<std::uint8_t>(velocity));
                }
            }
        }
        cursor += p.bars;
    }

    // Notes were added pattern by pattern and voice by voice, so they are not yet in time order.
    // Stable, so notes equal in start and pitch keep the play list's order.
    std::stable_sort(out.begin(), out.end(), [](const PartNote& a, const PartNote& b) {
        if (a.start != b.start) return a.start < b.start;
        return a.pitch < b.pitch;
    });
    return out;
}

// Renders the whole machine and then filters by start time, so notes keep their song positions,
// and a note from an unchosen region that overlaps a chosen one is included too.
std::vector<PartNote> DrumMachine::regionNotes(TimeSignature songMeter,
                                               const std::set<std::int64_t>& indexes) const {
    const TimeSignature meter = playable(songMeter);
    const double q = quartersPerBar(meter);
    std::vector<std::pair<double, double>> spans;
    for (auto index : validRegionIndexes(indexes)) {
        const DrumRegion& r = regions[static_cast<std::size_t>(index)];
        spans.emplace_back(q * static_cast<double>(r.start),
                           q * static_cast<double>(regionEnd(r.pattern, r.start)));
    }
    std::vector<PartNote> out;
    if (spans.empty()) return out;
    for (auto& note : notes(meter)) {
        const double start = note.start.value();
        // The end is exclusive: in 4/4, a region over bars 2 and 3 takes starts from 8.0 up to but
        // not including 16.0. A note inside two spans is still added once.
        if (std::any_of(spans.begin(), spans.end(),
                        [&](const auto& s) { return s.first <= start && start < s.second; }))
            out.push_back(std::move(note));
    }
    return out;
}

}  // namespace cadrillo
