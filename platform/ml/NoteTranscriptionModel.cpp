/*
 * Runs the note-transcription graph on one window of samples and returns its three output arrays.
 * The constructor loads the graph and checks its output shapes once, and each run relies on that
 * check when it takes the outputs by position.
 */
#include "platform/ml/NoteTranscriptionModel.h"

#include "core/analysis/NoteFinderWindows.h"
#include "platform/log/SystemLog.h"

namespace cadrillo {

namespace {

const std::string inputName = "input_2";
// The order matters: the expected shapes and run's indices both follow it. The first two outputs
// have the same shape, so swapping them would pass the constructor's check and exchange notes with
// onsets.
const std::vector<std::string> outputNames{"Identity_1", "Identity_2", "Identity"};

// Only a missing file becomes NoteModelMissing; other graph errors are rethrown unchanged, keeping
// their kind and message.
GraphModel loaded(const std::filesystem::path& folder) {
    const auto file = folder / "model.json";
    try {
        return GraphModel::load(file);
    } catch (const GraphModelError& e) {
        if (e.kind() == GraphModelError::Kind::missingFile) {
            // Where it was looked for helps whoever mends the installation, not the message.
            SystemLog::write(SystemLog::Level::error,
                             SystemLog::format("The note finder's model is not at %@",
                                               {SystemLog::Argument::publicValue(file.string())}));
            throw NoteModelMissing(file);
        }
        throw;
    }
}

const GraphShape windowShape{1, NoteFinderWindows::windowSamples, 1};

}  // namespace

NoteTranscriptionModel::NoteTranscriptionModel(const std::filesystem::path& folder)
    : model_(loaded(folder)) {
    const auto frames = NoteFinderWindows::framesPerWindow;
    const std::vector<GraphShape> expected{{1, frames, 88}, {1, frames, 88}, {1, frames, 264}};
    if (model_.outputShapes({{inputName, windowShape}}, outputNames) != expected)
        throw GraphModelError(GraphModelError::Kind::shape,
                              "The note model does not turn a window of 43,844 samples into "
                              "172 frames of 88 notes, 88 onsets and 264 contour bins.");
}

// The window must hold windowSamples values, the element count of windowShape.
NoteModelOutput NoteTranscriptionModel::run(std::span<const float> window) {
    GraphTensor input(windowShape, std::vector<float>(window.begin(), window.end()));
    auto outputs = model_.run({{inputName, std::move(input)}}, outputNames);
    return {std::move(outputs[0].floats), std::move(outputs[1].floats),
            std::move(outputs[2].floats)};
}

}  // namespace cadrillo
