#include "core/follow/FollowSources.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace cadrillo {

namespace {

Seconds roundedToMicroseconds(double t) {
    return Seconds(std::round(t * 1e6) / 1e6);
}

// Moves every span's times; a span that would start before 0 starts at 0, one left
// without length is dropped.
std::vector<ChordSpan> moved(const std::vector<ChordSpan>& spans,
                             const std::function<double(Seconds)>& move) {
    std::vector<ChordSpan> out;
    out.reserve(spans.size());
    for (const auto& span : spans) {
        ChordSpan m = span;
        m.start = std::max(roundedToMicroseconds(move(span.start)), Seconds(0));
        m.end = roundedToMicroseconds(move(span.end));
        if (m.end <= m.start) continue;
        out.push_back(std::move(m));
    }
    return out;
}

}  // namespace

FollowSources::Sources FollowSources::takes(const Take& take, const std::vector<Take>& songTakes) {
    if (take.stemOf) return {take, take, std::nullopt, std::nullopt};
    std::vector<Take> stems;
    for (const auto& t : songTakes)
        if (t.stemOf == take.id) stems.push_back(t);
    Sources sources{take, take, std::nullopt, std::nullopt};
    if (auto vocals = stem(StemPart::vocals, stems)) sources.words = *vocals;
    std::optional<Take> chordStem = stem(StemPart::guitar, stems);
    if (!chordStem) chordStem = stem(StemPart::piano, stems);
    // Not Other: it is what a split leaves once the bass is out, and the bass's partials go
    // with the chord tones they fall on, so its chords gain tones the whole take's lack.
    // Beside the whole take the bass stem would lower the roots the take still holds.
    if (chordStem) {
        sources.chords = *chordStem;
        sources.bass = stem(StemPart::bass, stems);
    } else {
        sources.slashBass = stem(StemPart::bass, stems);
    }
    return sources;
}

std::pair<Take, Take> FollowSources::wordAndChordTakes(const Take& take,
                                                       const std::vector<Take>& songTakes) {
    auto sources = takes(take, songTakes);
    return {std::move(sources.words), std::move(sources.chords)};
}

std::optional<Take> FollowSources::stem(StemPart part, const std::vector<Take>& takes) {
    auto it =
        std::find_if(takes.begin(), takes.end(), [&](const Take& t) { return t.stemPart == part; });
    if (it == takes.end()) return std::nullopt;
    return *it;
}

std::optional<Take> FollowSources::chordsTake(const UUID& takeID,
                                              const std::vector<Take>& songTakes,
                                              const std::optional<UUID>& chordsTakeID) {
    if (!chordsTakeID || *chordsTakeID == takeID) return std::nullopt;
    auto it = std::find_if(songTakes.begin(), songTakes.end(),
                           [&](const Take& t) { return t.id == *chordsTakeID; });
    if (it == songTakes.end() || it->stemOf == takeID) return std::nullopt;
    return *it;
}

std::vector<ChordSpan> FollowSources::shifted(const std::vector<ChordSpan>& spans, Seconds offset) {
    return moved(spans, [&](Seconds t) { return (t + offset).value(); });
}

std::vector<ChordSpan> FollowSources::mapped(const std::vector<ChordSpan>& spans,
                                             const std::optional<BeatMap>& source,
                                             const std::optional<BeatMap>& target) {
    if (!source || !target) return spans;
    return moved(spans, [&](Seconds t) {
        const double beat = source->beatPosition(t) - static_cast<double>(source->barOne) +
                            static_cast<double>(target->barOne);
        return target->timeAtBeat(beat).value();
    });
}

}  // namespace cadrillo
