#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "app/parts/MIDIImportQuestion.h"
#include "core/model/InstrumentPart.h"
#include "core/model/Tempo.h"
#include "core/model/UUID.h"

namespace cadrillo {

class AppModel;
class SongRecords;
class MetronomeModel;
class TakesModel;
struct SongMeta;
struct SongNode;
struct Take;

// Every instrument part of a song while the application runs. Made on first use and kept
// for the life of the process.
class PartsModel : public QObject {
    Q_OBJECT

  public:
    PartsModel(AppModel& model, SongRecords& records, MetronomeModel& metronome,
               QObject* parent = nullptr);

    AppModel& model() const { return model_; }
    MetronomeModel& metronome() const { return metronome_; }

    // Set by the application once the takes model exists; never keeps it alive.
    QPointer<TakesModel> takes;

    // The take's bar one moved by `shift`: the song's parts made from that take follow
    // it. Nothing for a shift of 0.
    void barOneMoved(const Take& take, const SongNode& song, std::int64_t shift);
    // The song's parts, in its order, made from the take or from one of its stems.
    std::vector<InstrumentPart> linkedParts(const Take& take, const SongNode& song) const;

    // ---- MIDI files brought into a song ----

    // The question waiting for an answer; setting none drops it without importing.
    const std::optional<MIDIImportQuestion>& midiImportQuestion() const {
        return midiImportQuestion_;
    }
    void setMidiImportQuestion(std::optional<MIDIImportQuestion> question);
    // Files dropped while a question waits, oldest first, with their songs.
    const std::deque<std::pair<std::filesystem::path, UUID>>& midiImportQueue() const {
        return midiImportQueue_;
    }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    void setErrorMessage(std::optional<QString> message);
    // Where the private copies of imported files go; the system's temporary folder
    // unless set.
    std::filesystem::path temporaryFolder;

    // Reads the file into a private copy and either asks whether the song should take
    // its tempo and meter or, when they agree with the song's, imports its parts at once.
    // While a question waits, the file waits in the queue.
    void importMIDI(const std::filesystem::path& url, const SongNode& song);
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
    void errorMessageChanged();
    // The parts of the song made from the take must be derived again for the shift.
    void partsOfTakeMoved(UUID takeID, UUID songID, std::int64_t shift);

  private:
    AppModel& model_;
    SongRecords& records_;
    MetronomeModel& metronome_;
    std::optional<MIDIImportQuestion> midiImportQuestion_;
    std::deque<std::pair<std::filesystem::path, UUID>> midiImportQueue_;
    std::optional<QString> errorMessage_;
};

}  // namespace cadrillo
