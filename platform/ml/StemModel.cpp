#include "platform/ml/StemModel.h"

#include "platform/ml/MaskingStemModel.h"
#include "platform/ml/NoteTranscriptionModel.h"

namespace cadrillo::StemModel {

std::unique_ptr<StemModelRunner> load(const std::filesystem::path& resources) {
    std::unique_ptr<NoteModelRunner> notes;
    try {
        notes = std::make_unique<NoteTranscriptionModel>(resources /
                                                         NoteTranscriptionModel::resourceFolder);
    } catch (const NoteModelMissing& missing) {
        throw StemModelMissing(missing.file());
    }
    return std::make_unique<MaskingStemModel>(std::move(notes));
}

}  // namespace cadrillo::StemModel
