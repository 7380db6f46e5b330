#pragma once

// Every instrument part of the songs while the application runs: one document per part
// used (what was read from its files with their stamp, the state last written, the undo
// history, selection and cursor), and the one path by which every change of a part's
// notes, controller events, score marks or texts is taken into its document, made audible
// and recorded for undo at once, and written through the part's edit queue (edits()). A
// document reads its files again only once their stamp moved, which is looked at when the
// library was read again and before each write.
// Made on first use and kept for the life of the process; main thread only.
//
// Its settings, playback, recording, record changes, score settings, playing with a take,
// bouncing, note finding, undo history and MIDI import are companions made with it
// (settings(), player(), ...), each keeping its own state and reaching the documents
// through what follows "What the companions share".

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "app/parts/InstrumentEngine.h"
#include "app/parts/PartDocument.h"
#include "app/parts/PartHistory.h"
#include "app/parts/PartMIDIImport.h"
#include "app/parts/PartSettings.h"
#include "app/parts/PartState.h"
#include "core/editing/EditHistory.h"
#include "core/editing/NoteCapture.h"
#include "core/editing/NoteClip.h"
#include "core/editing/NoteRepeat.h"
#include "core/model/ControllerEvent.h"
#include "core/model/GateTime.h"
#include "core/model/InstrumentPart.h"
#include "core/model/PartExpression.h"
#include "core/model/PartNote.h"
#include "core/model/QuantizeSettings.h"
#include "core/model/Tempo.h"
#include "core/model/UUID.h"
#include "core/score/ScoreSettings.h"

namespace cadrillo {

class AppClock;
class AppModel;
class Library;
class LibrarySelection;
class SongRecords;
class MetronomeModel;
class TakesModel;
class NowPlayingModel;
class PartsPlayer;
class PartRecording;
class PartRecords;
class PartScores;
class PartScoreEditing;
class PartScoreTexts;
class PartStepInput;
class PartNoteJobs;
class PartsWithTake;
class PartBounce;
class PartEditQueue;
struct SongMeta;
struct SongNode;
struct Take;

class PartsModel : public QObject {
    Q_OBJECT

  public:
    // What plays: a song's parts, one part, or a tab part, each by id.
    struct Playing {
        enum class Kind { song, part, tab };
        Kind kind = Kind::song;
        UUID id;

        static Playing song(UUID id) { return {Kind::song, id}; }
        static Playing part(UUID id) { return {Kind::part, id}; }
        static Playing tab(UUID id) { return {Kind::tab, id}; }
        friend bool operator==(const Playing&, const Playing&) = default;
    };

    using History = PartHistory::History;
    static constexpr std::int64_t historyLimit = 200;

    // Sounds through the shared sound loader unless given (tests give their own).
    PartsModel(AppModel& model, SongRecords& records, MetronomeModel& metronome,
               QObject* parent = nullptr);
    PartsModel(AppModel& model, SongRecords& records, MetronomeModel& metronome,
               InstrumentEngine::Sounds sounds, QObject* parent = nullptr);
    ~PartsModel() override;

    AppModel& model() const { return model_; }
    MetronomeModel& metronome() const { return metronome_; }

    PartSettings& settings() const { return *settings_; }
    PartsPlayer& player() const { return *player_; }
    PartRecording& recording() const { return *recording_; }
    PartRecords& records() const { return *records_; }
    PartScores& scores() const { return *scores_; }
    PartsWithTake& withTake() const { return *withTake_; }
    PartBounce& bounces() const { return *bounce_; }
    PartScoreEditing& scoreEditing() const { return *scoreEditing_; }
    PartScoreTexts& scoreTextEditing() const { return *scoreTexts_; }
    PartStepInput& steps() const { return *steps_; }

    // Note finding: the running job and the making of parts from takes.
    PartNoteJobs& noteJobs() const { return *noteJobs_; }

    // Set by the application once the takes model and the song player exist; never
    // keep them alive.
    QPointer<TakesModel> takes;
    QPointer<NowPlayingModel> nowPlaying;
    // The sidebar's selection, which leaves a deleted part for its song; set by the
    // application, which keeps it longer than this model.
    LibrarySelection* sidebar = nullptr;

    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    void setErrorMessage(std::optional<QString> message);
    // The heading of the alert that shows an error message: what happened ("Couldn't
    // play"), as the message's opening says; "Parts" for the others.
    static QString errorTitle(const QString& message);
    const std::optional<Playing>& playing() const;
    QuarterNotes currentOrigin() const;

    // ---- What was read from the stored files ----

    // The part's notes as last read or written; none when they cannot be read (kept so
    // until the files change).
    std::optional<std::vector<PartNote>> notes(const InstrumentPart& part, const SongNode& song);
    // Which file kept the notes from being read; none when they were read.
    std::optional<PartUnreadable> unreadable(const InstrumentPart& part, const SongNode& song);
    // What was read from the part's files dropped and the library read again, so that a
    // file readable again, or back in its folder, is read on the part's next use.
    void readAgain(const UUID& partID);
    std::vector<ControllerEvent> controllers(const InstrumentPart& part, const SongNode& song);
    std::vector<PartNote> unmutedNotes(const InstrumentPart& part, const SongNode& song);
    // Drops what was read from the files; histories, selections and cursors stay.
    void clearCaches();
    // Drops what was read from the files of the parts whose files changed since.
    void refreshDocuments();
    // How often the part's MIDI file was read since the model was made.
    std::int64_t fileReads(const UUID& partID) const;

    // ---- The commits, each one undo step ----

    // Each takes the part and its song by id and works on them as the shown snapshot has
    // them, held until it ends: what it announces may have its listeners replace their
    // song, and a load the snapshot. Nothing for a part the snapshot does not show.
    void applyEdit(const std::vector<PartNote>& notes, const std::set<std::int64_t>& selection,
                   const std::string& name, UUID partID, UUID songID,
                   const std::optional<ScoreMarks>& marks = std::nullopt);
    void applyScoreEdit(const ScoreMarks& marks, const std::string& name, UUID partID, UUID songID);
    void applyScoreTextEdit(const ScoreTexts& texts, const std::string& name, UUID partID,
                            UUID songID);
    void applyControllerEdit(const std::vector<ControllerEvent>& controllers,
                             const std::optional<std::vector<PartNote>>& notes,
                             const std::string& name, UUID partID, UUID songID);

    // The take's bar one moved by `shift` beats: the song's parts made from that take
    // follow it. Nothing for a shift of 0.
    void followBarOne(const Take& take, const SongNode& song, std::int64_t shift);

    // This user's own folder for the copies of imported files and bounces before they are
    // filed (PrivateFolder: 0700, made and checked where it is used); the application's
    // work folder unless set.
    std::filesystem::path workFolder;

    // ---- Undo history and MIDI import ----
    PartHistory& undoHistory() const { return *history_; }
    PartMIDIImport& midiImports() const { return *midiImport_; }

    // The writes of the parts' files, each part's in order, off the main thread.
    PartEditQueue& edits() const { return *edits_; }

  signals:
    // Each concern of one part, named by its id; a view listens to those it shows.
    // The part's notes, controller events or score settings (marks and texts among them),
    // also when what was read from its files was dropped.
    void notesChanged(UUID partID);
    // The part's note selection.
    void selectionChanged(UUID partID);
    void cursorChanged(UUID partID);
    // The part's undo history.
    void historyChanged(UUID partID);
    // The part's editing settings: the pencil's note, quantize, gate time, expression.
    void settingsChanged(UUID partID);
    // The note clipboard of all parts.
    void clipboardChanged();
    // The input shared by the parts: note repeat, step input, score input and caret, the
    // score text being typed.
    void inputChanged();
    // What plays, records or counts in, what is bounced or made ready to play with a take.
    void playingChanged();
    // The running note job.
    void noteJobChanged();
    // What was read from the part's files was dropped: its files changed elsewhere.
    void filesChanged(UUID partID);
    void errorMessageChanged();
    // The parts of the song made from the take were moved with its bar one.
    void partsOfTakeMoved(UUID takeID, UUID songID, std::int64_t shift);
    // A MIDI import or a note job made new parts of the song, which the snapshot now holds.
    void partsMade(UUID songID, int count);

  public:
    // ---- What the companions share ----

    // A song as the shown snapshot has it, held with that snapshot, and its part's record.
    struct HeldPart {
        std::shared_ptr<const SongNode> song;
        const InstrumentPart* part = nullptr;
    };
    // None when the shown snapshot lacks the song or the song the part.
    std::optional<HeldPart> heldPart(UUID partID, UUID songID) const;

    InstrumentEngine& instruments() const { return *instruments_; }
    const InstrumentEngine::Sounds& sounds() const { return sounds_; }
    SongRecords& songRecords() const { return songRecords_; }

    // The part's document, its stamp taken when it has none; what was read for another
    // song folder or file name is dropped first.
    PartDocument& document(const InstrumentPart& part, const SongNode& song);
    // The part's document, made empty when it has none; no files looked at.
    PartDocument& document(const UUID& partID) { return documents_[partID]; }
    // The document when there is one; no files looked at.
    PartDocument* existingDocument(const UUID& partID);
    const PartDocument* existingDocument(const UUID& partID) const;
    // What was read from the part's files was dropped: its notes and settings are read again.
    void announceFilesDropped(const UUID& partID);

    // Drops a history that no longer matches the part's stored files.
    void forgetHistoryIfChanged(const InstrumentPart& part, const SongNode& song,
                                const std::vector<PartNote>& notes);
    // Writes a whole state to the part as the shown snapshot has it; false when it was
    // not taken.
    bool save(const PartState& state, UUID partID, UUID songID);
    // Notes, controller events and the sorted score marks and texts as they are now.
    PartState currentState(const InstrumentPart& part, const SongNode& song,
                           const std::vector<PartNote>& notes);
    // The notes on the tick grid, ordered.
    static std::vector<PartNote> roundedSorted(const std::vector<PartNote>& notes);
    // The part as the song has it on disk, by id.
    static std::optional<InstrumentPart> partOnDisk(const InstrumentPart& part,
                                                    const SongNode& song);
    // The library failed: the error shown, the library read again in the background.
    void reportAndReload(const std::exception& error);

  private:
    // ---- Steps of the commits ----

    // Writes the notes and takes them as the last saved state; false when they were
    // not taken. The part and song are a held one's (heldPart).
    bool storeNotes(const std::vector<PartNote>& notes, const HeldPart& held);
    // The one write of a part's files: the notes, and the controller events when given
    // (else the stored ones stay), are the document's at once and their write is queued;
    // the score marks and texts are stored when given. False when the part or the
    // library cannot be read.
    bool writePart(const HeldPart& held, const std::vector<PartNote>& notes,
                   const std::optional<std::vector<ControllerEvent>>& controllers,
                   const std::optional<ScoreMarks>& marks, const std::optional<ScoreTexts>& texts);
    // A change kept in the part's score settings, recorded for undo: `states` gives the
    // state before and after from the notes and events as they are, `store` writes it.
    // Nothing for a part that cannot be read, no change, or a failed write.
    using ScoreSettingsStates = std::function<std::pair<PartState, PartState>(
        const InstrumentPart&, const SongNode&, const std::vector<PartNote>&,
        const std::vector<ControllerEvent>&)>;
    using ScoreSettingsStore = std::function<bool(const InstrumentPart&, const SongNode&)>;
    void commitScoreSettingsEdit(const std::string& name, UUID partID, UUID songID,
                                 const ScoreSettingsStates& states,
                                 const ScoreSettingsStore& store);

    // The notes and events read into the document when it has none.
    void readFiles(PartDocument& document, const InstrumentPart& part, const SongNode& song);
    void record(const UUID& partID, const std::string& name, PartState before, PartState after);

    AppModel& model_;
    SongRecords& songRecords_;
    MetronomeModel& metronome_;
    InstrumentEngine::Sounds sounds_;
    std::unique_ptr<InstrumentEngine> instruments_;

    std::optional<QString> errorMessage_;
    std::map<UUID, PartDocument> documents_;

    std::unique_ptr<PartScores> scores_;
    std::unique_ptr<PartSettings> settings_;
    std::unique_ptr<PartsPlayer> player_;
    std::unique_ptr<PartRecording> recording_;
    std::unique_ptr<PartRecords> records_;
    std::unique_ptr<PartsWithTake> withTake_;
    std::unique_ptr<PartBounce> bounce_;
    std::unique_ptr<PartScoreEditing> scoreEditing_;
    std::unique_ptr<PartScoreTexts> scoreTexts_;
    std::unique_ptr<PartStepInput> steps_;
    std::unique_ptr<PartNoteJobs> noteJobs_;
    std::unique_ptr<PartHistory> history_;
    std::unique_ptr<PartMIDIImport> midiImport_;
    std::unique_ptr<PartEditQueue> edits_;
};

}  // namespace cadrillo
