#pragma once

// MIDI files brought into a song: a private copy of each, the question whether the song
// takes the file's tempo and meter, and the parts made from its tracks. A companion of the
// parts model.

#include <QObject>

#include <deque>
#include <filesystem>
#include <optional>
#include <utility>

#include "app/parts/MIDIImportQuestion.h"
#include "core/model/Tempo.h"
#include "core/model/UUID.h"

namespace cadrillo {

class PartsModel;
struct MIDIFile;
struct SongMeta;
struct SongNode;

class PartMIDIImport : public QObject {
    Q_OBJECT

  public:
    explicit PartMIDIImport(PartsModel& parts);

    // The question waiting for an answer; setting none drops it without importing.
    const std::optional<MIDIImportQuestion>& midiImportQuestion() const {
        return midiImportQuestion_;
    }
    void setMidiImportQuestion(std::optional<MIDIImportQuestion> question);
    // Files dropped while a question waits, oldest first, with their songs.
    const std::deque<std::pair<std::filesystem::path, UUID>>& midiImportQueue() const {
        return midiImportQueue_;
    }

    // Reads the file into a private copy and either asks whether the song should take
    // its tempo and meter or, when they agree with the song's, imports its parts at once.
    // While a question waits, the file waits in the queue. The song is taken as the shown
    // snapshot has it; nothing for a song it does not show.
    void importMIDI(const std::filesystem::path& url, UUID songID);
    // Sets the song's tempo and meter when asked to, makes one part per track, shows the
    // parts section and removes the private copy.
    void finishMIDIImport(const std::filesystem::path& url, const MIDIFile& file, UUID songID,
                          bool useFileTempo);
    // Takes the question down, finishes its import, then takes up the waiting files.
    void answerMIDIImport(const MIDIImportQuestion& question, bool useFileTempo);
    // The file's first tempo as a song tempo, in beats of the meter the song has once it
    // takes the file's: rounded, within the song tempo range.
    static MeterBPM offeredTempo(const MIDIFile& file, const SongMeta& song);

  signals:
    void midiImportQuestionChanged();

  private:
    // A "midi-import-<UUID>" folder directly in the parts model's temporary folder;
    // nothing else.
    void removeImportFolder(const std::filesystem::path& folder) const;

    PartsModel& parts_;
    std::optional<MIDIImportQuestion> midiImportQuestion_;
    std::deque<std::pair<std::filesystem::path, UUID>> midiImportQueue_;
};

}  // namespace cadrillo
