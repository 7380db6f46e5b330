/*
 * Keeps one document for each part used and takes edits of notes, controller events, marks and
 * texts through the same steps: find the part in the shown snapshot, read its files if needed,
 * drop a history that no longer fits, compare, store, record for undo. Notes and events are put
 * into the document first and reach the disk later through the edit queue, so a reader sees the
 * new state before the write ends. A stamp of the files tells when a document must be read again.
 * The companions work on these documents through a reference to the model, which is why
 * construction and destruction follow a fixed order.
 */
#include "app/parts/PartsModel.h"

#include <QThreadPool>

#include <algorithm>
#include <cmath>

#include "app/audio/SoundLoader.h"
#include "app/base/AppBundle.h"
#include "app/library/AppModel.h"
#include "app/library/LibraryModels.h"
#include "app/library/SongRecords.h"
#include "app/metronome/MetronomeModel.h"
#include "app/parts/PartBounce.h"
#include "app/parts/PartEditQueue.h"
#include "app/parts/PartHistory.h"
#include "app/parts/PartMIDIImport.h"
#include "app/parts/PartNoteJobs.h"
#include "app/parts/PartRecording.h"
#include "app/parts/PartRecords.h"
#include "app/parts/PartScoreEditing.h"
#include "app/parts/PartScoreTexts.h"
#include "app/parts/PartScores.h"
#include "app/parts/PartSettings.h"
#include "app/parts/PartStepInput.h"
#include "app/parts/PartsPlayer.h"
#include "app/parts/PartsWithTake.h"
#include "core/drums/DrumParts.h"
#include "core/editing/NoteEdit.h"
#include "core/library/CoordinatedFile.h"
#include "core/library/SongNode.h"
#include "core/library/SongParts.h"
#include "core/library/TextHistory.h"
#include "core/model/FileNaming.h"
#include "core/model/LibraryLayout.h"
#include "core/model/MIDIImport.h"
#include "core/model/SongMeta.h"
#include "core/model/Take.h"
namespace cadrillo {

namespace fs = std::filesystem;

namespace {

// Which of the part's files could not be read, once reading its notes failed.
PartUnreadable whyUnreadable(Library library, const InstrumentPart& part,
                             const fs::path& songFolder) {
    // The order of the tests names the cause: a file name that resolves to nothing in the parts
    // folder means missing, a throw from the extras means the sidecar, and what remains is put
    // down to the MIDI file.
    if (!FileNaming::resolveStoredName(LibraryLayout::partsFolder(songFolder), part.file))
        return PartUnreadable::midiMissing;
    try {
        // Called only to see whether it throws; what it loads is dropped.
        SongParts(library).loadPartExtras(part, songFolder);
    } catch (const std::exception&) {
        return PartUnreadable::sidecar;
    }
    return PartUnreadable::midi;
}

// The application's loader: the process's shared one unless its services name another.
InstrumentEngine::Sounds appSounds(const AppModel& model) {
    // Without a resources folder the sounds get an empty path, and the loader is given all the
    // same.
    const auto resources = AppBundle::resourcesFolder();
    SoundLoader* loader = model.services().soundLoader;
    return {loader ? *loader : SoundLoader::shared(),
            resources ? *resources / "sounds" : std::filesystem::path()};
}

}  // namespace

PartsModel::PartsModel(AppModel& model, SongRecords& records, MetronomeModel& metronome,
                       QObject* parent)
    : PartsModel(model, records, metronome, appSounds(model), parent) {}

// The engine is built from the member sounds_, since the parameter has been moved from by then.
// This relies on sounds_ being declared before instruments_ in the class.
PartsModel::PartsModel(AppModel& model, SongRecords& records, MetronomeModel& metronome,
                       InstrumentEngine::Sounds sounds, QObject* parent)
    : QObject(parent),
      model_(model),
      songRecords_(records),
      metronome_(metronome),
      sounds_(std::move(sounds)),
      instruments_(std::make_unique<InstrumentEngine>(metronome.engine(), sounds_)) {
    workFolder = model.services().workFolder;
    // Each companion receives a model that is still being built, so its constructor can reach only
    // the companions made above it: most accessors dereference their pointer without a check.
    scores_ = std::make_unique<PartScores>(*this);
    settings_ = std::make_unique<PartSettings>(*this);
    player_ = std::make_unique<PartsPlayer>(*this);
    recording_ = std::make_unique<PartRecording>(*this);
    records_ = std::make_unique<PartRecords>(*this);
    withTake_ = std::make_unique<PartsWithTake>(*this);
    bounce_ = std::make_unique<PartBounce>(*this);
    scoreEditing_ = std::make_unique<PartScoreEditing>(*this);
    scoreTexts_ = std::make_unique<PartScoreTexts>(*this);
    steps_ = std::make_unique<PartStepInput>(*this);
    noteJobs_ = std::make_unique<PartNoteJobs>(*this);
    history_ = std::make_unique<PartHistory>(*this);
    midiImport_ = std::make_unique<PartMIDIImport>(*this);
    edits_ = std::make_unique<PartEditQueue>(*this);
    // A key or a schedule that went on without its sound hears of the failed load here.
    instruments_->loadFailed = [this](const std::exception& error) {
        setErrorMessage(QString::fromStdString(error.what()));
    };
    // The click engine's device would not open: what played here stopped with it.
    connect(&metronome_, &MetronomeModel::startFailed, this,
            [this](const QString& reason) { player_->deviceFailed(reason); });
    // A load of the library looks at the stamps of the parts in use, once the work that
    // reloaded is done; another library drops what was read from the last one.
    connect(&model_, &AppModel::loaded, this, &PartsModel::refreshDocuments, Qt::QueuedConnection);
    // Not queued like the connection above: on one thread the slot runs inside the signal, so
    // nothing read from the old library is handed out once the signal has returned.
    connect(&model_, &AppModel::libraryChanged, this, &PartsModel::clearCaches);
}

PartsModel::~PartsModel() {
    // The timed and pooled work of the companions holds this model; it ends first.
    noteJobs_.reset();
    bounce_.reset();
    withTake_.reset();
    recording_.reset();
    player_.reset();
    // Waited for after these companions are gone, so they start no more jobs, and before the other
    // members are destroyed, which a job still running may use.
    model_.pool().waitForDone();
    // No edit is lost: the writes still waiting end now.
    edits_->writeWaiting();
}

// The title is found from the text alone, so a message must keep the prefix constant it was built
// with; one that opens with none of them gets the general heading.
QString PartsModel::errorTitle(const QString& message) {
    const auto opens = [&](std::string_view prefix) {
        return message.startsWith(
            QString::fromUtf8(prefix.data(), static_cast<qsizetype>(prefix.size())));
    };
    // The missing bank's message has no prefix to look for, so a failure of that kind is made here
    // just to compare its whole text.
    const InstrumentEngine::Failure missing(InstrumentEngine::Failure::Kind::bankMissing);
    if (opens(PartsPlayer::partFailurePrefix) || opens(PartsPlayer::playFailurePrefix) ||
        opens(PartsPlayer::clickFailurePrefix) || opens(PartsPlayer::tabFailurePrefix) ||
        message == QString::fromUtf8(missing.what()))
        return QStringLiteral("Couldn't play");
    if (opens(PartsPlayer::soundFailurePrefix)) return QStringLiteral("Couldn't change the sound");
    if (opens(PartRecording::startFailurePrefix)) return QStringLiteral("Couldn't record");
    return QStringLiteral("Parts");
}

void PartsModel::setErrorMessage(std::optional<QString> message) {
    // The same message set twice is announced once; it has to be cleared or replaced before it can
    // be announced again.
    if (message == errorMessage_) return;
    errorMessage_ = std::move(message);
    emit errorMessageChanged();
}

// Returns a reference, so a lasting empty value is needed for the times without a player: while
// the constructor has not made it yet, and in the destructor once it is reset.
const std::optional<PartsModel::Playing>& PartsModel::playing() const {
    static const std::optional<Playing> nothing;
    return player_ ? player_->playing() : nothing;
}

QuarterNotes PartsModel::currentOrigin() const {
    return player_ ? player_->origin() : QuarterNotes(0);
}

// ---- Documents ----

PartDocument* PartsModel::existingDocument(const UUID& partID) {
    // The pointer stays good while other parts gain documents, because std::map does not move its
    // nodes. Unlike documents_[id], the lookup adds nothing.
    const auto found = documents_.find(partID);
    return found == documents_.end() ? nullptr : &found->second;
}

const PartDocument* PartsModel::existingDocument(const UUID& partID) const {
    const auto found = documents_.find(partID);
    return found == documents_.end() ? nullptr : &found->second;
}

PartDocument& PartsModel::document(const InstrumentPart& part, const SongNode& song) {
    PartDocument& document = documents_[part.id];
    // The key is the part's id, which outlives a rename or a move. If the stamp names "a.mid" and
    // the part now names "b.mid", what was read from the first must not be shown for the second.
    if (document.stamp &&
        (document.stamp->songFolder != song.url || document.stamp->file != part.file))
        document.forgetFiles();
    // Taken before readFiles opens anything, so a change made during the read leaves a stamp that
    // differs from the files, and refreshDocuments drops the document. An existing stamp is kept,
    // as it describes the files that were read.
    if (!document.stamp) document.stamp = PartFilesStamp::of(part, song.url);
    return document;
}

void PartsModel::readFiles(PartDocument& document, const InstrumentPart& part,
                           const SongNode& song) {
    // Both must be present to skip the read. After a write that gave only one of them, the other
    // is still fetched.
    if (document.notes && document.controllers) return;
    // Notes shown before their write ended stay; only what is missing is taken.
    const bool notesMissing = !document.notes;
    // Filled before the attempt, so a failed read, or one without a library, also counts as done:
    // the check above then returns at once instead of trying the files on each call.
    if (notesMissing) document.notes.emplace();
    if (!document.controllers) document.controllers.emplace();
    if (!model_.library()) return;
    // Counts attempts, so a read that throws is included.
    ++document.fileReads;
    try {
        Library library = *model_.library();
        SongParts::NotesAndEvents read = SongParts(library).readPart(part, song.url);
        document.controllers = std::move(read.controllers);
        // The document's own notes may be newer than the file while a write waits, so only the
        // controller events are taken from this read.
        if (!notesMissing) return;
        // Copied first, because the next line moves the notes out of the result.
        document.storedNotes = read.notes;
        document.notes = std::optional(std::move(read.notes));
    } catch (const std::exception&) {
        // Unreadable: no notes and no events, until the files change.
        if (notesMissing) document.unreadable = whyUnreadable(*model_.library(), part, song.url);
    }
}

std::optional<PartUnreadable> PartsModel::unreadable(const InstrumentPart& part,
                                                     const SongNode& song) {
    // The reason is set only by a failed read, so the read has to come before the answer.
    PartDocument& found = document(part, song);
    readFiles(found, part, song);
    return found.unreadable;
}

void PartsModel::readAgain(const UUID& partID) {
    // A write still queued reads the files again when it ends.
    if (PartDocument* found = existingDocument(partID); found && !edits_->isWriting(partID))
        found->forgetFiles();
    // Sent even when a waiting write kept the document as it is, so the views ask again in both
    // cases.
    announceFilesDropped(partID);
    // The song's list of part files comes with a load of the library.
    if (model_.library()) model_.reloadThen({});
}

std::optional<std::vector<PartNote>> PartsModel::notes(const InstrumentPart& part,
                                                       const SongNode& song) {
    PartDocument& found = document(part, song);
    readFiles(found, part, song);
    // Safe to dereference, since readFiles leaves a value here on each of its paths; the inner one
    // is empty when the notes could not be read.
    return *found.notes;
}

std::vector<ControllerEvent> PartsModel::controllers(const InstrumentPart& part,
                                                     const SongNode& song) {
    PartDocument& found = document(part, song);
    readFiles(found, part, song);
    return *found.controllers;
}

// An unreadable part gives an empty list, the same as a part whose notes are all muted. Callers
// that must tell them apart use notes() or unreadable().
std::vector<PartNote> PartsModel::unmutedNotes(const InstrumentPart& part, const SongNode& song) {
    std::vector<PartNote> out;
    for (const PartNote& note : notes(part, song).value_or(std::vector<PartNote>{}))
        if (!note.muted) out.push_back(note);
    return out;
}

void PartsModel::clearCaches() {
    // The ids are gathered first because a listener may ask for a part without a document, which
    // would add to the map while it is being walked.
    std::vector<UUID> dropped;
    for (auto& [id, document] : documents_) {
        document.forgetFiles();
        dropped.push_back(id);
    }
    // Announced once all are dropped: a view reading its part again reads the files.
    for (const UUID& id : dropped)
        announceFilesDropped(id);
}

void PartsModel::announceFilesDropped(const UUID& partID) {
    emit notesChanged(partID);
    emit settingsChanged(partID);
}

void PartsModel::refreshDocuments() {
    std::vector<UUID> dropped;
    for (auto& [id, document] : documents_) {
        // A part being written is looked at when its write ends.
        if (!document.stamp || edits_->isWriting(id)) continue;
        InstrumentPart part;
        // The old stamp holds the file name and song folder, so a fresh one can be made for
        // comparison without looking up the part's song.
        part.file = document.stamp->file;
        if (PartFilesStamp::of(part, document.stamp->songFolder) == *document.stamp) continue;
        document.forgetFiles();
        dropped.push_back(id);
    }
    // Announced after the walk, as in clearCaches: a listener that reads its part again takes a
    // new stamp and may add documents.
    for (const UUID& id : dropped) {
        emit filesChanged(id);
        announceFilesDropped(id);
    }
}

std::int64_t PartsModel::fileReads(const UUID& partID) const {
    const PartDocument* found = existingDocument(partID);
    return found ? found->fileReads : 0;
}

// ---- Shared steps ----

std::optional<InstrumentPart> PartsModel::partOnDisk(const InstrumentPart& part,
                                                     const SongNode& song) {
    // Returns a copy, so the record can be kept after the song is gone, as the queued write in
    // writePart does.
    for (const InstrumentPart& found : song.parts())
        if (found.id == part.id) return found;
    return std::nullopt;
}

std::vector<PartNote> PartsModel::roundedSorted(const std::vector<PartNote>& notes) {
    std::vector<PartNote> rounded;
    rounded.reserve(notes.size());
    // Rounded before sorting: two notes less than a tick apart can land on the same tick, and the
    // order has to fit the positions that are stored.
    for (const PartNote& note : notes)
        rounded.push_back(note.roundedToTicks());
    return NoteEditing::sortNotes(std::move(rounded), -1).notes;
}

PartState PartsModel::currentState(const InstrumentPart& part, const SongNode& song,
                                   const std::vector<PartNote>& notes) {
    const ScoreSettings settings = scores_->scoreSettings(part, song);
    PartState state{notes, controllers(part, song), settings.marks, settings.texts};
    // Sorted so that comparing with lastSaved depends on what the marks and texts are, and not on
    // the order they were stored in.
    state.marks->sort();
    state.texts->sort();
    return state;
}

void PartsModel::reportAndReload(const std::exception& error) {
    model_.reportAndReload(error);
}

// The commits here call this only after their change was stored, so a refused write leaves no undo
// step. The history is made with the first step.
void PartsModel::record(const UUID& partID, const std::string& name, PartState before,
                        PartState after) {
    PartDocument& document = documents_[partID];
    if (!document.history) document.history.emplace(historyLimit);
    document.history->record(name, std::move(before), std::move(after));
    emit historyChanged(partID);
}

void PartsModel::forgetHistoryIfChanged(const InstrumentPart& part, const SongNode& song,
                                        const std::vector<PartNote>& notes) {
    PartDocument* document = existingDocument(part.id);
    // Without a last saved state there is nothing to compare with, so a part not yet written
    // through this model keeps what it has.
    if (!document || !document->lastSaved) return;
    if (currentState(part, song, notes) == *document->lastSaved) return;
    // The undo states describe notes that are no longer the stored ones, and undoing would put
    // them back over the newer content. Clearing lastSaved as well keeps this from running again
    // until the next commit.
    document->history.reset();
    document->lastSaved.reset();
    document->selection.clear();
    emit historyChanged(part.id);
    emit selectionChanged(part.id);
}

// ---- Commits ----

std::optional<PartsModel::HeldPart> PartsModel::heldPart(UUID partID, UUID songID) const {
    std::shared_ptr<const SongNode> song = model_.heldSong(songID);
    if (!song) return std::nullopt;
    // The pointer leads into the song's own list and is good just as long as the shared pointer
    // beside it is held. Moving that shared pointer into the result leaves the song where it is.
    for (const InstrumentPart& part : song->meta.parts)
        if (part.id == partID) return HeldPart{std::move(song), &part};
    return std::nullopt;
}

void PartsModel::applyEdit(const std::vector<PartNote>& newNotes,
                           const std::set<std::int64_t>& selection, const std::string& name,
                           UUID partID, UUID songID, const std::optional<ScoreMarks>& marks) {
    // Kept to the end of the function: the signals below may lead to a new snapshot, and part and
    // song are references into this one.
    const auto held = heldPart(partID, songID);
    if (!held) return;
    const InstrumentPart& part = *held->part;
    const SongNode& song = *held->song;
    const auto current = notes(part, song);
    if (!current) return;
    // Has to come before the selection is set, since dropping the history also clears the
    // selection.
    forgetHistoryIfChanged(part, song, *current);
    // Set before the notes are compared, so an edit that changes only the selection still takes
    // effect, without a write or an undo step.
    if (PartDocument& document = documents_[part.id]; document.selection != selection) {
        document.selection = selection;
        emit selectionChanged(part.id);
    }
    std::vector<PartNote> rounded;
    rounded.reserve(newNotes.size());
    for (const PartNote& note : newNotes)
        rounded.push_back(note.roundedToTicks());
    // Compared after rounding, so a move too small to leave its tick counts as no change.
    if (rounded == *current) return;
    // Events and marks are taken before the write, because they belong to the state that undo
    // returns to.
    const std::vector<ControllerEvent> events = controllers(part, song);
    const ScoreMarks oldMarks = scores_->scoreSettings(part, song).marks;
    if (!storeNotes(rounded, *held)) return;
    // storeNotes took its last saved state with the old marks. It is taken again here, or the next
    // edit would find the new marks different from it and drop the history.
    if (marks) {
        scores_->storeScoreMarks(*marks, part, song);
        if (const auto stored = notes(part, song))
            documents_[part.id].lastSaved = currentState(part, song, *stored);
    }
    // No texts are recorded, as this step does not touch them: writePart leaves the stored texts
    // alone when a state has none.
    record(part.id, name, PartState{*current, events, oldMarks, std::nullopt},
           PartState{rounded, events, marks.value_or(oldMarks), std::nullopt});
}

bool PartsModel::storeNotes(const std::vector<PartNote>& newNotes, const HeldPart& held) {
    if (!writePart(held, newNotes, std::nullopt, std::nullopt, std::nullopt)) return false;
    const auto stored = notes(*held.part, *held.song);
    // A listener of notesChanged may already have made another edit inside writePart. The notes
    // then differ from those given, and false keeps the caller from recording its step on top of
    // the newer one.
    return stored && *stored == roundedSorted(newNotes);
}

bool PartsModel::save(const PartState& state, UUID partID, UUID songID) {
    const auto held = heldPart(partID, songID);
    return held && writePart(*held, state.notes, state.controllers, state.marks, state.texts);
}

bool PartsModel::writePart(const HeldPart& held, const std::vector<PartNote>& newNotes,
                           const std::optional<std::vector<ControllerEvent>>& controllers,
                           const std::optional<ScoreMarks>& marks,
                           const std::optional<ScoreTexts>& texts) {
    const InstrumentPart& part = *held.part;
    const SongNode& song = *held.song;
    const auto stored = partOnDisk(part, song);
    // A part whose notes could not be read is refused, so new notes are not written over a file
    // whose content is unknown.
    if (!stored || !notes(part, song) || !model_.library()) return false;
    std::vector<PartNote> sorted = roundedSorted(newNotes);
    // Only the part's own files change: the song's record and the library stay as read.
    PartDocument& document = documents_[part.id];
    // The document changes before the write is queued, so notes() answers with the new notes from
    // here on, and the calls below already work on them.
    document.notes = std::optional(sorted);
    if (controllers) document.controllers = controllers;
    // The job holds copies of the notes, events, record and folder, since it runs later and off
    // the main thread, when the snapshot may have been replaced. Events not given stay empty in
    // the job.
    edits_->enqueue(*stored, song, PartEditQueue::notesFiles, sorted,
                    [sorted, controllers, stored = *stored, folder = song.url](Library& library) {
                        SongParts(library).savePartNotes(sorted, controllers, stored, folder);
                    });
    if (marks) scores_->storeScoreMarks(*marks, part, song);
    if (texts) scores_->storeScoreTexts(*texts, part, song);
    // Before the views hear of it, so that a change they make at once keeps the history.
    document.lastSaved = currentState(part, song, sorted);
    emit notesChanged(part.id);
    player_->refreshPlayback(part, song);
    return true;
}

void PartsModel::applyScoreEdit(const ScoreMarks& marks, const std::string& name, UUID partID,
                                UUID songID) {
    // The two functions capture by reference, which holds because they are called before
    // commitScoreSettingsEdit returns.
    commitScoreSettingsEdit(
        name, partID, songID,
        [&](const InstrumentPart& p, const SongNode& s, const std::vector<PartNote>& current,
            const std::vector<ControllerEvent>& events) {
            return std::pair(
                PartState{current, events, scores_->scoreSettings(p, s).marks, std::nullopt},
                PartState{current, events, marks, std::nullopt});
        },
        [&](const InstrumentPart& p, const SongNode& s) {
            // Playback is refreshed only after the marks were stored. The edit of texts below does
            // without it.
            if (!scores_->storeScoreMarks(marks, p, s)) return false;
            player_->refreshPlayback(p, s);
            return true;
        });
}

void PartsModel::applyScoreTextEdit(const ScoreTexts& texts, const std::string& name, UUID partID,
                                    UUID songID) {
    commitScoreSettingsEdit(
        name, partID, songID,
        [&](const InstrumentPart& p, const SongNode& s, const std::vector<PartNote>& current,
            const std::vector<ControllerEvent>& events) {
            ScoreTexts old = scores_->scoreSettings(p, s).texts;
            // Both sides are sorted, so the same texts given in another order compare as equal and
            // make no undo step.
            old.sort();
            ScoreTexts given = texts;
            given.sort();
            return std::pair(PartState{current, events, std::nullopt, std::move(old)},
                             PartState{current, events, std::nullopt, std::move(given)});
        },
        [&](const InstrumentPart& p, const SongNode& s) {
            return scores_->storeScoreTexts(texts, p, s);
        });
}

void PartsModel::commitScoreSettingsEdit(const std::string& name, UUID partID, UUID songID,
                                         const ScoreSettingsStates& states,
                                         const ScoreSettingsStore& store) {
    const auto held = heldPart(partID, songID);
    if (!held) return;
    const InstrumentPart& part = *held->part;
    const SongNode& song = *held->song;
    const auto current = notes(part, song);
    if (!current) return;
    forgetHistoryIfChanged(part, song, *current);
    // Asked for before the store runs: the state before is read from the current score settings,
    // and after the store it would already show the new ones.
    auto [before, after] = states(part, song, *current, controllers(part, song));
    if (before == after) return;
    if (!store(part, song)) return;
    // Renewed after the store, or forgetHistoryIfChanged would take this very change for one made
    // elsewhere and drop the history at the next commit.
    documents_[part.id].lastSaved = currentState(part, song, *current);
    record(part.id, name, std::move(before), std::move(after));
}

void PartsModel::applyControllerEdit(const std::vector<ControllerEvent>& newControllers,
                                     const std::optional<std::vector<PartNote>>& newNotes,
                                     const std::string& name, UUID partID, UUID songID) {
    const auto held = heldPart(partID, songID);
    if (!held) return;
    const InstrumentPart& part = *held->part;
    const SongNode& song = *held->song;
    const auto current = notes(part, song);
    if (!current) return;
    forgetHistoryIfChanged(part, song, *current);
    // The same marks go into both states, so they never make the states differ, and undo restores
    // them together with the events.
    const ScoreMarks marks = scores_->scoreSettings(part, song).marks;
    PartState before{*current, controllers(part, song), marks, std::nullopt};
    PartState after{{}, newControllers, marks, std::nullopt};
    // Without new notes the current ones are used, so both states hold full notes and undo can
    // write either of them whole.
    for (const PartNote& note : newNotes.value_or(*current))
        after.notes.push_back(note.roundedToTicks());
    // Stable, so events at one position keep the order they were given in: positions 2, 1, 2
    // become 1, 2, 2 with the first given 2 still ahead of the other.
    std::stable_sort(
        after.controllers.begin(), after.controllers.end(),
        [](const ControllerEvent& a, const ControllerEvent& b) { return a.position < b.position; });
    // The save is tried only for a real change, and it runs before the states are moved into the
    // history.
    if (after == before || !save(after, partID, songID)) return;
    record(part.id, name, std::move(before), std::move(after));
}

void PartsModel::followBarOne(const Take& take, const SongNode& song, std::int64_t shift) {
    if (shift == 0) return;
    // Taken first: the move reads the song's record again, which replaces the snapshot the
    // take and song may belong to.
    const UUID takeID = take.id;
    const UUID songID = song.meta.id;
    withTake_->followBarOne(take, song, shift);
    // Sent once the move has returned, and with the copied ids only, as take and song may no
    // longer exist here.
    emit partsOfTakeMoved(takeID, songID, shift);
}

}  // namespace cadrillo
