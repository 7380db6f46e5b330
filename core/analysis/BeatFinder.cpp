#include "core/analysis/BeatFinder.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>

#include "core/analysis/BeatScore.h"
#include "core/analysis/BeatTracker.h"
#include "core/analysis/MonoReading.h"
#include "core/analysis/OnsetEnvelope.h"
#include "core/library/Parallel.h"

namespace cadrillo::BeatFinder {

namespace {

// About 24 s at 44.1 kHz: enough work a stretch for the listeners to share the cores, and
// never the whole take in memory.
constexpr std::size_t stretchFrames = 1 << 20;

// A Drums stem split from a take without drums holds only the attacks of its notes: a
// small share of the take's onsets.
constexpr float onsetShare = 0.63f;

float meanOf(const std::vector<float>& envelope) {
    double sum = 0;
    for (float v : envelope)
        sum += v;
    return envelope.empty() ? 0 : static_cast<float>(sum / static_cast<double>(envelope.size()));
}

}  // namespace

Listening listen(const std::filesystem::path& file, bool chroma, std::optional<double> bandLimit,
                 const AudioFileOpener& opener) {
    MonoReading reading(file, opener);
    const double rate = reading.sampleRate();
    // One set of spectra serves every band.
    OnsetEnvelope full(rate);
    const auto low = full.addBand(150.0);
    const auto lowMid = full.addBand(2000.0);
    std::optional<std::size_t> band;
    if (bandLimit) band = full.addBand(*bandLimit);
    ChromaBuilder chromaBuilder(rate);

    double energy = 0;
    std::int64_t frameCount = 0;
    std::vector<std::function<void(std::span<const float>)>> listeners{
        [&](std::span<const float> samples) {
            for (float sample : samples)
                energy += static_cast<double>(sample * sample);
            frameCount += static_cast<std::int64_t>(samples.size());
        },
        [&](std::span<const float> samples) { full.feed(samples); }};
    if (chroma)
        listeners.emplace_back(
            [&](std::span<const float> samples) { chromaBuilder.feed(samples); });

    // The blocks as read, a stretch of them at a time, go to every listener side by side;
    // each listener still takes them one after the other, as they were read.
    std::vector<float> stretch;
    std::vector<std::size_t> blocks;
    const auto hearStretch = [&] {
        Parallel::forEachOnCores(listeners.size(), [&](std::size_t i) {
            std::size_t at = 0;
            for (const auto n : blocks) {
                listeners[i](std::span<const float>(stretch).subspan(at, n));
                at += n;
            }
        });
        stretch.clear();
        blocks.clear();
    };
    reading.read([&](std::span<const float> samples) {
        stretch.insert(stretch.end(), samples.begin(), samples.end());
        blocks.push_back(samples.size());
        if (stretch.size() >= stretchFrames) hearStretch();
    });
    hearStretch();

    Listening out;
    out.full = full.envelope();
    out.fullFPS = full.framesPerSecond();
    out.low = full.envelope(low);
    out.lowFPS = full.framesPerSecond();
    out.lowMid = full.envelope(lowMid);
    if (band) out.band = full.envelope(*band);
    out.chroma = chromaBuilder.frames();
    out.bassChroma = chromaBuilder.bassFrames();
    out.chordChroma = chromaBuilder.chordFrames();
    out.chromaFPS = rate * 0.00048828125;
    out.level = static_cast<float>(
        std::sqrt(energy / static_cast<double>(std::max<std::int64_t>(frameCount, 1))));
    return out;
}

bool drumsUsable(const Listening& take, const Listening& drums) {
    return BeatTracker::secondSourceUsable(drums.level, take.level) &&
           meanOf(drums.full) >= onsetShare * meanOf(take.full);
}

std::vector<float> mixed(const std::vector<float>& drums, double drumsFPS,
                         const std::vector<float>& take, double takeFPS, float share) {
    std::vector<float> out(drums.size());
    for (std::size_t i = 0; i < drums.size(); ++i) {
        const double j = std::round(static_cast<double>(i) / drumsFPS * takeFPS);
        const float t =
            j >= 0 && j < static_cast<double>(take.size()) ? take[static_cast<std::size_t>(j)] : 0;
        out[i] = drums[i] + share * t;
    }
    return out;
}

// The half-beat shift trusts where the music starts; a pickup on an off-beat, or an intro
// without drums, would move beats that sit clearly on the onsets onto the weaker ones between
// them. Those stay, by the margin the off-beat check uses the other way round.
std::vector<Seconds> shiftedUnlessOnsetsDisagree(std::vector<Seconds> beats, Seconds start,
                                                 std::span<const float> envelope, double fps) {
    auto shifted = BeatTracker::correctStartPhase(beats, start);
    if (shifted.size() < 2 || beats.size() < 2) return shifted;
    const float onBeats = BeatTracker::peakMean(beats, envelope, fps);
    if (onBeats > 1.3f * BeatTracker::peakMean(shifted, envelope, fps)) return beats;
    return shifted;
}

std::vector<float> above(const std::vector<float>& full, const std::vector<float>& lowMid) {
    std::vector<float> out(full.size(), 0.0f);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = std::max(0.0f, full[i] - (i < lowMid.size() ? lowMid[i] : 0.0f));
    return out;
}

std::vector<Candidate> candidates(const Listening& take, const Listening* drums,
                                  const Settings& settings) {
    std::vector<Candidate> out;
    auto fromDrums = [&](std::vector<float> envelope) {
        out.push_back({std::move(envelope), drums->fullFPS, &drums->low, drums->lowFPS,
                       &drums->lowMid, true, &drums->full});
    };
    auto fromTake = [&](const std::vector<float>& envelope) {
        out.push_back(
            {envelope, take.fullFPS, &take.low, take.lowFPS, &take.lowMid, false, &take.full});
    };
    if (drums) {
        if (drums->band && take.band)
            fromDrums(
                mixed(*drums->band, drums->fullFPS, *take.band, take.fullFPS, settings.takeShare));
        fromDrums(mixed(drums->full, drums->fullFPS, take.full, take.fullFPS, settings.takeShare));
    }
    fromTake(take.full);
    if (take.band) fromTake(*take.band);
    return out;
}

namespace {

// The music's range of a take and what every candidate of it is tracked with.
struct Search {
    Seconds start{0}, end{0};
    std::optional<MeterBPM> hintBPM;
    std::int64_t beatsPerBar = 4, beatUnit = 4;
    const Listening* take = nullptr;
    DownbeatFinder::Evidence evidence(const Candidate& candidate,
                                      const std::vector<Seconds>& chordChanges,
                                      const std::vector<Seconds>& bassStarts) const {
        return {*candidate.low,   candidate.lowFPS,  take->chroma,
                take->chromaFPS,  chordChanges,      bassStarts,
                take->bassChroma, take->chordChroma, above(*candidate.full, *candidate.lowMid)};
    }
};

// The map of the first of the candidates on which a steady beat is found.
std::optional<BeatMap> firstMap(std::span<const Candidate> candidates, const Search& search,
                                const std::vector<Seconds>& chordChanges,
                                const std::vector<Seconds>& bassStarts, const Settings& settings) {
    for (const auto& candidate : candidates) {
        const double tightness = candidate.fromDrums || settings.stemTightnessForTake
                                     ? settings.stemTightness
                                     : settings.takeTightness;
        auto result = BeatTracker::track(
            candidate.envelope, search.hintBPM, search.beatsPerBar, search.beatUnit, search.start,
            search.end, false, candidate.fps, tightness, search.take->chroma,
            search.take->chromaFPS, {*candidate.low, *candidate.lowMid, *candidate.full});
        if (!result) continue;

        std::vector<Seconds> beats = std::move(result->times);
        if (settings.checkOffbeats)
            beats = BeatTracker::correctOffbeat(beats, *candidate.lowMid, candidate.fps);
        const bool shift =
            settings.shiftHalfBeat == HalfBeatShift::always ||
            (settings.shiftHalfBeat == HalfBeatShift::takeOnly && !candidate.fromDrums);
        if (shift)
            beats = shiftedUnlessOnsetsDisagree(std::move(beats), search.start, *candidate.lowMid,
                                                candidate.fps);
        if (settings.fillBackToStart) beats = BeatTracker::extendToStart(beats, search.start);

        DownbeatFinder::Weights weights = settings.weights;
        // A stem that starts late says nothing about where the music starts.
        if (candidate.fromDrums) weights.start = 0;
        const auto barOne = DownbeatFinder::find(
            beats, search.beatsPerBar, search.evidence(candidate, chordChanges, bassStarts),
            weights, result->musicStart);
        return BeatMap::make(std::move(beats), barOne.index,
                             candidate.fromDrums ? BeatMap::Origin::drums : BeatMap::Origin::take,
                             false);
    }
    return std::nullopt;
}

}  // namespace

bool drumsAgree(const BeatMap& drums, const BeatMap& take) {
    // Over the whole take, not on most of it: a stem that counts other beats for a while, or
    // beats before the take's first, misleads there.
    const Seconds tolerance(0.07);
    const std::size_t spared = std::max<std::size_t>(2, take.times.size() / 50);
    return BeatScore::unmatched(take.times, drums.times, tolerance) <= spared &&
           BeatScore::unmatched(drums.times, take.times, tolerance) <= spared &&
           drums.hasBeatOnBarOne(take);
}

std::optional<BeatMap> find(const Listening& take, const std::optional<Listening>& drums,
                            std::optional<MeterBPM> hintBPM, std::int64_t beatsPerBar,
                            std::int64_t beatUnit, const std::vector<Seconds>& chordChanges,
                            const std::vector<Seconds>& bassStarts, const Settings& settings) {
    const Listening* usedDrums = drums && drumsUsable(take, *drums) ? &*drums : nullptr;
    Search search;
    // The music's range always comes from the take: a Drums stem may start late.
    search.start = BeatTracker::musicStart(take.full, take.fullFPS);
    search.end = std::max(BeatTracker::musicEnd(take.full, take.fullFPS), search.start);
    search.hintBPM = hintBPM;
    search.beatsPerBar = beatsPerBar;
    search.beatUnit = beatUnit;
    search.take = &take;

    const auto all = candidates(take, usedDrums, settings);
    const auto fromTake =
        std::find_if(all.begin(), all.end(), [](const Candidate& c) { return !c.fromDrums; });
    const std::span<const Candidate> drumsCandidates(all.begin(), fromTake);
    const std::span<const Candidate> takeCandidates(fromTake, all.end());
    auto alone = firstMap(takeCandidates, search, chordChanges, bassStarts, settings);
    if (drumsCandidates.empty()) return alone;
    auto withDrums = firstMap(drumsCandidates, search, chordChanges, bassStarts, settings);
    if (!withDrums) return alone;
    if (!alone) return withDrums;
    // The stem hears the kit, sharper than the whole take, but not where the song's bars
    // begin; heard at another level or between the take's beats it misleads.
    if (!drumsAgree(*withDrums, *alone)) return alone;
    return withDrums->keepingBarOne(*alone);
}

std::optional<BeatMap> find(const std::filesystem::path& take,
                            const std::optional<std::filesystem::path>& drums,
                            std::optional<MeterBPM> hintBPM, std::int64_t beatsPerBar,
                            std::int64_t beatUnit, const std::vector<Seconds>& chordChanges,
                            const std::vector<Seconds>& bassStarts, const Settings& settings,
                            const AudioFileOpener& opener) {
    // The take and its Drums stem are heard side by side.
    Listening takeListening;
    std::optional<Listening> drumsListening;
    Parallel::forEachOnCores(drums ? 2 : 1, [&](std::size_t i) {
        if (i == 0)
            takeListening = listen(take, true, settings.bandLimit, opener);
        else
            drumsListening = listen(*drums, false, settings.bandLimit, opener);
    });
    return find(takeListening, drumsListening, hintBPM, beatsPerBar, beatUnit, chordChanges,
                bassStarts, settings);
}

}  // namespace cadrillo::BeatFinder
