#include "core/analysis/NoteModelFrames.h"

#include "core/analysis/NoteFinderWindows.h"

namespace cadrillo {

NoteModelFrames NoteModelFrames::transcribe(std::span<const float> samples, NoteModelRunner& model,
                                            std::stop_token stop,
                                            const std::function<void(double)>& progress) {
    using namespace NoteFinderWindows;
    const auto windowList = windows(samples);
    constexpr auto keyValues = static_cast<std::size_t>(framesPerWindow * NoteFrames::keys);
    constexpr auto contourValues = static_cast<std::size_t>(framesPerWindow * contourBins);
    std::vector<std::vector<float>> notes, onsets, contours;
    for (std::size_t i = 0; i < windowList.size(); ++i) {
        if (stop.stop_requested()) throw Cancelled();
        auto output = model.run(windowList[i]);
        if (output.notes.size() != keyValues || output.onsets.size() != keyValues ||
            output.contours.size() != contourValues)
            throw NoteModelBadOutput();
        notes.push_back(std::move(output.notes));
        onsets.push_back(std::move(output.onsets));
        contours.push_back(std::move(output.contours));
        if (progress) progress(static_cast<double>(i + 1) / static_cast<double>(windowList.size()));
    }
    const auto count = static_cast<std::int64_t>(samples.size());
    NoteModelFrames out;
    out.frames.notes = stitch(notes, NoteFrames::keys, count);
    out.frames.onsets = stitch(onsets, NoteFrames::keys, count);
    out.frames.count = static_cast<std::int64_t>(out.frames.notes.size()) / NoteFrames::keys;
    out.contours = stitch(contours, contourBins, count);
    return out;
}

}  // namespace cadrillo
