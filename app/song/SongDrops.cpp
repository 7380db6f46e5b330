/*
 * Sorts files dropped on a song page by their names and hands them on, MIDI files to the parts
 * model's importer and audio files to the library's take import. Imported takes are then analyzed
 * if the page has a takes model. The importer's tempo question is passed through in both
 * directions, so the page can show and answer it here; without a parts model there is no question.
 */
#include "app/song/SongDrops.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/library/LibraryModels.h"
#include "app/parts/PartsModel.h"
#include "app/song/SongPageModel.h"
#include "app/takes/TakesModel.h"
#include "core/model/LibraryLayout.h"
#include "core/model/TakeList.h"
#include "core/text/Unicode.h"

namespace cadrillo {

namespace fs = std::filesystem;

SongDrops::SongDrops(SongPageModel& page, QObject* parent) : QObject(parent), page_(page) {
    if (page_.parts())
        connect(&page_.parts()->midiImports(), &PartMIDIImport::midiImportQuestionChanged, this,
                &SongDrops::midiQuestionChanged);
}

bool SongDrops::handleDrop(const QList<QUrl>& urls) {
    std::vector<fs::path> midi;
    std::vector<fs::path> audio;
    for (const QUrl& url : urls) {
        // Only files on this computer: anything else is never fetched.
        if (!url.isLocalFile()) continue;
        const fs::path file = url.toLocalFile().toStdString();
        const std::string extension = text::lowercased(file.extension().string());
        // The extension is compared in lower case, so "Riff.MIDI" counts as MIDI. A file that is
        // neither MIDI nor audio is skipped without a word.
        if (extension == "." + std::string(LibraryLayout::midiExtension) || extension == ".midi")
            midi.push_back(file);
        else if (isAudioFileName(file.filename().string()))
            audio.push_back(file);
    }
    // By id: an import may put a new snapshot, and a new page song, in place of the one
    // the drop began with; each file goes to the song as the library then holds it.
    const UUID songID = page_.song().id();
    const AppModel& model = page_.models().model;
    if (page_.parts())
        for (const fs::path& file : midi)
            page_.parts()->midiImports().importMIDI(file, songID);
    // A drop of MIDI files alone counts as handled, even when the page has no parts model to
    // import them.
    if (audio.empty()) return !midi.empty();
    const std::vector<std::string>& order = page_.song().meta.sectionOrder;
    // `order` refers into the page's song, which adding a section may replace, so it must not be
    // read after this line. The section is added first so the new takes have a card to show in.
    if (std::ranges::find(order, "takes") == order.end()) page_.addSection("takes");
    const std::vector<Take> imported = page_.models().takes.importTakes(audio, songID);
    if (page_.takes())
        if (const auto song = model.heldSong(songID))
            for (const Take& take : imported)
                page_.takes()->startAnalysis(take, *song, true);
    return true;
}

std::optional<MIDIImportQuestion> SongDrops::midiQuestion() const {
    return page_.parts() ? page_.parts()->midiImports().midiImportQuestion() : std::nullopt;
}

QString SongDrops::midiMessage(const MIDIImportQuestion& question) {
    // The ending brings its own leading space, so the question's message is joined to it without
    // one.
    return question.message + QString::fromUtf8(midiMessageEnding.data(),
                                                static_cast<qsizetype>(midiMessageEnding.size()));
}

void SongDrops::answerMIDIQuestion(const MIDIImportQuestion& question, bool useFileTempo) {
    if (page_.parts()) page_.parts()->midiImports().answerMIDIImport(question, useFileTempo);
}

}  // namespace cadrillo
