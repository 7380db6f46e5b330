#pragma once

// The model's outputs over a whole take: note and onset frames and the pitch contour
// (264 bins a frame), joined on the note finder's frame clock.

#include <functional>
#include <span>
#include <stop_token>
#include <vector>

#include "core/analysis/NoteFrames.h"
#include "core/analysis/NoteModelRunner.h"

namespace cadrillo {

struct NoteModelFrames {
    NoteFrames frames;
    std::vector<float> contours;

    static constexpr std::int64_t contourBins = 264;

    // Runs the model over every window of mono 22,050 Hz samples, in order. Checks the
    // stop token before each window (Cancelled) and reports the fraction of windows done
    // after each. Throws NoteModelBadOutput when a window's outputs have another size,
    // and what the runner throws.
    static NoteModelFrames transcribe(std::span<const float> samples, NoteModelRunner& model,
                                      std::stop_token stop = {},
                                      const std::function<void(double)>& progress = {});
    // The same over the machine's cores, each model run by one thread at a time; the
    // frames are those the first form gives with any one of them.
    static NoteModelFrames transcribe(std::span<const float> samples,
                                      std::span<NoteModelRunner* const> models);

    friend bool operator==(const NoteModelFrames&, const NoteModelFrames&) = default;
};

}  // namespace cadrillo
