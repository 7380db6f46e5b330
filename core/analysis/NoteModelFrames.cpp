/*
 * Runs the note model over the windows of a take and joins its three kinds of output into frames.
 * Both forms of transcribe cut the same windows, check each answer before keeping it, and pass the
 * collected outputs to stitched in window order. One works through the windows in turn, with
 * cancelling and progress; the other spreads them over several runners.
 */
#include "core/analysis/NoteModelFrames.h"

#include "core/analysis/NoteFinderWindows.h"
#include "core/library/Parallel.h"

namespace cadrillo {

namespace {

NoteModelFrames stitched(const std::vector<std::vector<float>>& notes,
                         const std::vector<std::vector<float>>& onsets,
                         const std::vector<std::vector<float>>& contours, std::int64_t count) {
    using NoteFinderWindows::stitch;
    NoteModelFrames out;
    out.frames.notes = stitch(notes, NoteFrames::keys, count);
    out.frames.onsets = stitch(onsets, NoteFrames::keys, count);
    // The count comes from the joined values, so it fits what is stored. Onsets and contours come
    // from as many windows and are cut by the same rule, so they hold the same number of frames.
    out.frames.count = static_cast<std::int64_t>(out.frames.notes.size()) / NoteFrames::keys;
    out.contours = stitch(contours, NoteModelFrames::contourBins, count);
    return out;
}

// Demands the full 172 frames: 15,136 values each for notes and onsets, 45,408 for contours.
// stitch takes iterators at fixed offsets into each output without looking at its size, so a
// shorter one must be stopped here.
void check(const NoteModelOutput& output) {
    using NoteFinderWindows::framesPerWindow;
    constexpr auto keyValues = static_cast<std::size_t>(framesPerWindow * NoteFrames::keys);
    constexpr auto contourValues =
        static_cast<std::size_t>(framesPerWindow * NoteModelFrames::contourBins);
    if (output.notes.size() != keyValues || output.onsets.size() != keyValues ||
        output.contours.size() != contourValues)
        throw NoteModelBadOutput();
}

}  // namespace

NoteModelFrames NoteModelFrames::transcribe(std::span<const float> samples, NoteModelRunner& model,
                                            std::stop_token stop,
                                            const std::function<void(double)>& progress) {
    const auto windowList = NoteFinderWindows::windows(samples);
    std::vector<std::vector<float>> notes, onsets, contours;
    for (std::size_t i = 0; i < windowList.size(); ++i) {
        // A stop requested while the model runs takes effect before the next window; the frames
        // gathered so far are then discarded.
        if (stop.stop_requested()) throw Cancelled();
        auto output = model.run(windowList[i]);
        check(output);
        notes.push_back(std::move(output.notes));
        onsets.push_back(std::move(output.onsets));
        contours.push_back(std::move(output.contours));
        if (progress) progress(static_cast<double>(i + 1) / static_cast<double>(windowList.size()));
    }
    return stitched(notes, onsets, contours, static_cast<std::int64_t>(samples.size()));
}

NoteModelFrames NoteModelFrames::transcribe(std::span<const float> samples,
                                            std::span<NoteModelRunner* const> models) {
    const auto windowList = NoteFinderWindows::windows(samples);
    // Sized beforehand, so that each task writes only the slots of its own window and no vector
    // grows while threads share it. Windows may finish in any order and still be joined in theirs.
    std::vector<std::vector<float>> notes(windowList.size()), onsets(windowList.size()),
        contours(windowList.size());
    Parallel::forEachOnCores(windowList.size(), models.size(),
                             [&](std::size_t i, std::size_t worker) {
                                 // The runner goes by worker, not by window, because a runner
                                 // serves only one thread at a time.
                                 auto output = models[worker]->run(windowList[i]);
                                 check(output);
                                 notes[i] = std::move(output.notes);
                                 onsets[i] = std::move(output.onsets);
                                 contours[i] = std::move(output.contours);
                             });
    return stitched(notes, onsets, contours, static_cast<std::int64_t>(samples.size()));
}

}  // namespace cadrillo
