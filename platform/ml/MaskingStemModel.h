#pragma once

// Our own stem separator behind the stem model's interface; it needs no trained separation
// weights. Drums: the percussive part of a harmonic/percussive split (median filters
// across 17 frames and 17 bins, soft masks), the partials of the pitches the note model's
// contour follows held harmonic. Bass: of the harmonic part, what lies below the lowest
// note the note-transcription model hears above the bass note, plus that bass note's first
// six partials in the bass's own register. Other: the rest, so the three add up to the
// input. It masks the input spectrogram into "spec_out" and leaves "wave_out" at zero;
// vocals, guitar and piano stay empty.

#include <array>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "core/analysis/NoteModelRunner.h"
#include "core/analysis/StemModelRunner.h"

namespace cadrillo {

class MaskingStemModel : public StemModelRunner {
  public:
    // Sizes of the harmonic/percussive median filters.
    static constexpr std::int64_t medianFrames = 17;
    static constexpr std::int64_t medianBins = 17;
    // A note is heard in a frame when the note model's activation reaches this.
    static constexpr float heardActivation = 0.3f;
    // The lowest heard note is the bass note only up to this MIDI note (G3).
    static constexpr std::int64_t highestBassNote = 55;
    static constexpr int bassPartials = 6;
    // Above this (Hz) a bass partial lies among the chords' fundamentals and first
    // partials, where the bass's share of a bin is unknown: taking the whole bin made the
    // bass stem worse than the mixture itself, with a slapped bass most. Such bins stay
    // with the other notes.
    static constexpr double bassPartialCeiling = 250;
    // A contour peak this salient is a pitch; its partials up to the ceiling, from the floor
    // and within the reach (a share of their frequency, at least two bins) count as pitched,
    // their level by this weight times the salience.
    static constexpr float pitchedSalience = 0.1f;
    static constexpr int pitchedPartials = 24;
    static constexpr double pitchedFloor = 300;
    static constexpr double pitchedCeiling = 5000;
    static constexpr double pitchedReach = 0.04;
    static constexpr float pitchedWeight = 3;

    explicit MaskingStemModel(std::unique_ptr<NoteModelRunner> notes);
    // Copies of one note model, each run by one thread at a time: the segment's windows go
    // through them side by side. At least one (std::invalid_argument).
    explicit MaskingStemModel(std::vector<std::unique_ptr<NoteModelRunner>> notes);

    StemModelOutput run(std::span<const float> spectrogram, std::span<const float> wave) override;
    void runInto(std::span<const float> spectrogram, std::span<const float> wave,
                 StemModelOutput& answer) override;

  private:
    std::vector<std::unique_ptr<NoteModelRunner>> notes_;
    // Per channel, kept from run to run: the magnitudes and their medians across frames
    // and across bins.
    std::array<std::vector<float>, 2> magnitude_, harmonic_, percussive_;
};

}  // namespace cadrillo
