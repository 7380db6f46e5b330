/*
 * Reads the note model from disk once, copies it until there is one runner per core, and gives
 * them all to the masking separator it returns.
 */
#include "platform/ml/StemModel.h"

#include "core/library/Parallel.h"
#include "platform/ml/MaskingStemModel.h"
#include "platform/ml/NoteTranscriptionModel.h"

namespace cadrillo::StemModel {

std::unique_ptr<StemModelRunner> load(const std::filesystem::path& resources) {
    std::unique_ptr<NoteTranscriptionModel> first;
    try {
        first = std::make_unique<NoteTranscriptionModel>(resources /
                                                         NoteTranscriptionModel::resourceFolder);
    } catch (const NoteModelMissing& missing) {
        throw StemModelMissing(missing.file());
    }
    // The copies share the loaded graph; one a core.
    std::vector<std::unique_ptr<NoteModelRunner>> notes;
    // Starts at 1 because the original is a runner too: 8 cores make 7 copies, and a count of 0 or
    // 1 makes none.
    for (std::size_t i = 1; i < Parallel::coreCount(); ++i)
        notes.push_back(std::make_unique<NoteTranscriptionModel>(*first));
    // Moved in last, since the loop copies from `first` and the move leaves it null.
    notes.push_back(std::move(first));
    return std::make_unique<MaskingStemModel>(std::move(notes));
}

}  // namespace cadrillo::StemModel
