#pragma once

// The beat finding chain on a take's audio: three onset envelopes (full band, up to
// 150 Hz, up to 2000 Hz) and chroma fed block by block, the tracker on the full band with
// the song's tempo as hint, then bar one by the downbeat finder.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/analysis/BeatFinder.h"
#include "core/analysis/BeatTracker.h"
#include "core/analysis/ChromaBuilder.h"
#include "core/analysis/DownbeatFinder.h"
#include "core/analysis/OnsetEnvelope.h"
#include "core/model/TimeSignature.h"

namespace cadrillo::testsupport {

struct BeatChainResult {
    std::vector<Seconds> beats;  // as tracked
    double bpm = 0;
    std::int64_t barOne = 0;
    double barOneConfidence = 0;
    // The tracked beats after the start-phase correction and the extension to the music
    // start that the application applies to a take's own audio.
    std::vector<Seconds> correctedBeats;
};

class BeatChain {
  public:
    explicit BeatChain(double sampleRate)
        : full_(sampleRate),
          low_(sampleRate, 150.0),
          mid_(sampleRate, 2000.0),
          chroma_(sampleRate) {}

    void feed(std::span<const float> mono) {
        full_.feed(mono);
        low_.feed(mono);
        mid_.feed(mono);
        chroma_.feed(mono);
    }

    std::optional<BeatChainResult> finish(std::optional<MeterBPM> hintBPM,
                                          TimeSignature meter) const {
        const auto envelope = full_.envelope();
        const double fps = full_.framesPerSecond();
        const Seconds start = BeatTracker::musicStart(envelope, fps);
        const Seconds end = std::max(BeatTracker::musicEnd(envelope, fps), start);
        const auto low = low_.envelope();
        const auto lowMid = mid_.envelope();
        auto tracked = BeatTracker::track(envelope, hintBPM, meter.beats, meter.unit, start, end,
                                          false, fps, 1000, chroma_.frames(),
                                          chroma_.framesPerSecond(), {low, lowMid, envelope});
        if (!tracked) return std::nullopt;
        DownbeatFinder::Evidence evidence{low,
                                          low_.framesPerSecond(),
                                          chroma_.frames(),
                                          chroma_.framesPerSecond(),
                                          {},
                                          {},
                                          chroma_.bassFrames(),
                                          chroma_.chordFrames(),
                                          BeatFinder::above(envelope, lowMid)};
        DownbeatFinder::Weights weights;
        weights.start = 0.5;
        auto bar = DownbeatFinder::find(tracked->times, meter.beats, evidence, weights,
                                        tracked->musicStart);
        auto corrected = BeatTracker::extendToStart(
            BeatTracker::correctStartPhase(tracked->times, start), start);
        return BeatChainResult{std::move(tracked->times), tracked->bpm, bar.index, bar.confidence,
                               std::move(corrected)};
    }

  private:
    OnsetEnvelope full_;
    OnsetEnvelope low_;
    OnsetEnvelope mid_;  // the band the off-beat correction reads
    ChromaBuilder chroma_;
};

}  // namespace cadrillo::testsupport
