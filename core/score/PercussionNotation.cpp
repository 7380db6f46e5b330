#include "core/score/PercussionNotation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/score/ScoreMeter.h"

namespace cadrillo {

const std::map<int, int>& PercussionNotation::staffPitches() {
    static const std::map<int, int> table{
        {35, 65}, {36, 65},                       // bass drums: F4
        {37, 72}, {38, 72}, {39, 72}, {40, 72},   // snares, clap: C5
        {41, 67},                                 // low floor tom: G4
        {43, 69},                                 // high floor tom: A4
        {45, 74}, {47, 74},                       // low and low-mid tom: D5
        {48, 76}, {50, 76},                       // high toms: E5
        {42, 79}, {46, 79},                       // hi-hats: G5
        {44, 62},                                 // pedal hi-hat: D4
        {51, 77}, {53, 77}, {59, 77},             // rides: F5
        {49, 81}, {52, 81}, {55, 81}, {57, 81}};  // crashes, China, splash: A5
    return table;
}

int PercussionNotation::staffPitch(int drumNote) {
    const auto& table = staffPitches();
    const auto found = table.find(drumNote);
    return found == table.end() ? 72 : found->second;
}

const std::set<int>& PercussionNotation::crossHeads() {
    static const std::set<int> heads{62, 77, 79, 81};
    return heads;
}

std::vector<PartNote> PercussionNotation::notes(const std::vector<PartNote>& notes,
                                                const TimeSignature& timeSignature) {
    // A unit above 192 has beats of no ticks; one tick keeps every hit a length.
    const double beat =
        static_cast<double>(std::max<std::int64_t>(ticksPerBeat(timeSignature).value(), 1)) / 48.0;

    struct Onset {
        double start;
        std::map<int, PartNote> byPlace;  // staff pitch to its loudest first hit
    };
    std::map<long long, Onset> onsets;
    for (const PartNote& note : notes) {
        if (note.muted) continue;
        const double start = note.start.value();
        const double key = std::round(start * 960);
        // A start that cannot be put on the grid has no onset to join.
        if (!(std::fabs(key) < 9e18)) continue;
        const int place = staffPitch(note.pitch);
        auto& onset =
            onsets.try_emplace(static_cast<long long>(key), Onset{start, {}}).first->second;
        const auto held = onset.byPlace.find(place);
        if (held != onset.byPlace.end() && held->second.velocity >= note.velocity) continue;
        PartNote placed = note;
        placed.pitch = static_cast<std::uint8_t>(place);
        onset.byPlace.insert_or_assign(place, placed);
    }

    std::vector<PartNote> out;
    for (auto it = onsets.begin(); it != onsets.end(); ++it) {
        const double s = it->second.start;
        const auto next = std::next(it);
        const double nextStart =
            next == onsets.end() ? std::numeric_limits<double>::infinity() : next->second.start;
        const double beatEnd = beat * (std::floor(s / beat + 0.000000001) + 1);
        const double length = std::min(beatEnd, nextStart) - s;
        for (auto& [place, note] : it->second.byPlace) {
            PartNote n = note;
            n.length = QuarterNotes(length);
            out.push_back(n);
        }
    }
    return out;
}

}  // namespace cadrillo
