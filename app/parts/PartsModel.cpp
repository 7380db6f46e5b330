#include "app/parts/PartsModel.h"

#include <QStandardPaths>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

#include "app/audio/MetronomeModel.h"
#include "app/audio/SoundLoader.h"
#include "app/base/AppBundle.h"
#include "app/library/LibraryModels.h"
#include "app/library/SongRecords.h"
#include "app/parts/PartBounce.h"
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
#include "core/model/MIDIImport.h"
#include "core/model/SongMeta.h"
#include "core/model/Take.h"
namespace cadrillo {

namespace fs = std::filesystem;

namespace {

InstrumentEngine::Sounds sharedSounds() {
    const auto resources = AppBundle::resourcesFolder();
    return {SoundLoader::shared(), resources ? *resources / "sounds" : std::filesystem::path()};
}

}  // namespace

PartsModel::PartsModel(AppModel& model, SongRecords& records, MetronomeModel& metronome,
                       QObject* parent)
    : PartsModel(model, records, metronome, sharedSounds(), parent) {}

PartsModel::PartsModel(AppModel& model, SongRecords& records, MetronomeModel& metronome,
                       InstrumentEngine::Sounds sounds, QObject* parent)
    : QObject(parent),
      model_(model),
      songRecords_(records),
      metronome_(metronome),
      sounds_(std::move(sounds)),
      instruments_(std::make_unique<InstrumentEngine>(metronome.engine(), sounds_)) {
    temporaryFolder = QStandardPaths::writableLocation(QStandardPaths::TempLocation).toStdString();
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
}

PartsModel::~PartsModel() {
    // The timed and pooled work of the companions holds this model; it ends first.
    noteJobs_.reset();
    bounce_.reset();
    withTake_.reset();
    recording_.reset();
    player_.reset();
    model_.pool().waitForDone();
}

void PartsModel::setErrorMessage(std::optional<QString> message) {
    if (message == errorMessage_) return;
    errorMessage_ = std::move(message);
    emit errorMessageChanged();
}

// ---- Caches ----

template <class Map, class Read>
typename Map::mapped_type PartsModel::cached(Map& cache, const UUID& partID, Read read) {
    if (const auto found = cache.find(partID); found != cache.end()) return found->second;
    typename Map::mapped_type value{};
    if (model_.library()) {
        try {
            Library library = *model_.library();
            value = read(SongParts(library));
        } catch (const std::exception&) {
            value = {};
        }
    }
    cache[partID] = value;
    notify();
    return value;
}

std::optional<std::vector<PartNote>> PartsModel::notes(const InstrumentPart& part,
                                                       const SongNode& song) {
    return cached(cache_, part.id,
                  [&](const SongParts& stored) { return stored.readPartNotes(part, song.url); });
}

std::vector<ControllerEvent> PartsModel::controllers(const InstrumentPart& part,
                                                     const SongNode& song) {
    return cached(controllerCache_, part.id,
                  [&](const SongParts& stored) { return stored.readPartMIDI(part, song.url); });
}

std::vector<PartNote> PartsModel::unmutedNotes(const InstrumentPart& part, const SongNode& song) {
    std::vector<PartNote> out;
    for (const PartNote& note : notes(part, song).value_or(std::vector<PartNote>{}))
        if (!note.muted) out.push_back(note);
    return out;
}

void PartsModel::clearCaches() {
    cache_.clear();
    controllerCache_.clear();
    scoreSettingsCache_.clear();
    scoreSettingsUnreadable_.clear();
    defaultNotes_.clear();
    timings_.clear();
    expressions_.clear();
    notify();
}

// ---- Shared steps ----

std::optional<InstrumentPart> PartsModel::partOnDisk(const InstrumentPart& part,
                                                     const SongNode& song) {
    for (const InstrumentPart& found : song.parts())
        if (found.id == part.id) return found;
    return std::nullopt;
}

std::vector<PartNote> PartsModel::roundedSorted(const std::vector<PartNote>& notes) {
    std::vector<PartNote> rounded;
    rounded.reserve(notes.size());
    for (const PartNote& note : notes)
        rounded.push_back(note.roundedToTicks());
    return NoteEditing::sortNotes(std::move(rounded), -1).notes;
}

ScoreMarks PartsModel::currentMarks(const InstrumentPart& part, const SongNode& song) {
    ScoreMarks marks = scores_->scoreSettings(part, song).marks;
    marks.sort();
    return marks;
}

PartState PartsModel::currentState(const InstrumentPart& part, const SongNode& song,
                                   const std::vector<PartNote>& notes) {
    const ScoreSettings settings = scores_->scoreSettings(part, song);
    PartState state{notes, controllers(part, song), settings.marks, settings.texts};
    state.marks->sort();
    state.texts->sort();
    return state;
}

void PartsModel::keepChangedElsewhere(const InstrumentPart& stored, const SongNode& song,
                                      Library& library) {
    const auto cached = cache_.find(stored.id);
    if (cached == cache_.end() || !cached->second) return;
    SongParts songParts(library);
    try {
        if (songParts.readPartNotes(stored, song.url) == *cached->second) return;
    } catch (const std::exception&) {
        return;  // nothing readable to keep
    }
    const auto file = FileNaming::joinStoredName(song.partsFolder(), stored.file);
    if (!file) return;
    TextHistory(library).keepConcurrentVersion(
        library.readData(*file), stored.file, song.partsFolder(), std::chrono::system_clock::now());
}

void PartsModel::reportAndReload(const std::exception& error) {
    model_.reportError(error);
    model_.reloadNow();
}

void PartsModel::setSelectionSilently(const UUID& partID, std::set<std::int64_t> selection) {
    selections_[partID] = std::move(selection);
}

void PartsModel::record(const UUID& partID, const std::string& name, PartState before,
                        PartState after) {
    auto [entry, made] = histories_.try_emplace(partID, historyLimit);
    entry->second.record(name, std::move(before), std::move(after));
    notify();
}

void PartsModel::forgetHistoryIfChanged(const InstrumentPart& part, const SongNode& song,
                                        const std::vector<PartNote>& notes) {
    const auto saved = lastSaved_.find(part.id);
    if (saved == lastSaved_.end()) return;
    if (currentState(part, song, notes) == saved->second) return;
    histories_.erase(part.id);
    lastSaved_.erase(saved);
    selections_.erase(part.id);
    notify();
}

// ---- Commits ----

void PartsModel::applyEdit(const std::vector<PartNote>& newNotes,
                           const std::set<std::int64_t>& selection, const std::string& name,
                           const InstrumentPart& givenPart, const SongNode& givenSong,
                           const std::optional<ScoreMarks>& marks) {
    // The snapshot the song came from goes at the first reload.
    const InstrumentPart part = givenPart;
    const SongNode song = givenSong;
    const auto current = notes(part, song);
    if (!current) return;
    forgetHistoryIfChanged(part, song, *current);
    if (selections_[part.id] != selection) {
        selections_[part.id] = selection;
        notify();
    }
    std::vector<PartNote> rounded;
    rounded.reserve(newNotes.size());
    for (const PartNote& note : newNotes)
        rounded.push_back(note.roundedToTicks());
    if (rounded == *current) return;
    const std::vector<ControllerEvent> events = controllers(part, song);
    const ScoreMarks oldMarks = scores_->scoreSettings(part, song).marks;
    if (!storeNotes(rounded, part, song)) return;
    if (marks) {
        scores_->storeScoreMarks(*marks, part, song);
        if (const auto cached = cache_.find(part.id); cached != cache_.end() && cached->second)
            lastSaved_[part.id] = currentState(part, song, *cached->second);
    }
    record(part.id, name, PartState{*current, events, oldMarks, std::nullopt},
           PartState{rounded, events, marks.value_or(oldMarks), std::nullopt});
}

bool PartsModel::storeNotes(const std::vector<PartNote>& newNotes, const InstrumentPart& givenPart,
                            const SongNode& givenSong) {
    const InstrumentPart part = givenPart;
    const SongNode song = givenSong;
    writeNotes(newNotes, part, song);
    const auto cached = cache_.find(part.id);
    if (cached == cache_.end() || !cached->second) return false;
    if (*cached->second != roundedSorted(newNotes)) return false;
    lastSaved_[part.id] = currentState(part, song, *cached->second);
    return true;
}

void PartsModel::writeNotes(const std::vector<PartNote>& newNotes, const InstrumentPart& givenPart,
                            const SongNode& givenSong) {
    const InstrumentPart part = givenPart;
    const SongNode song = givenSong;
    const auto stored = partOnDisk(part, song);
    if (!stored || !notes(part, song) || !model_.library()) return;
    const std::vector<PartNote> sorted = roundedSorted(newNotes);
    try {
        Library library = *model_.library();
        keepChangedElsewhere(*stored, song, library);
        SongParts(library).savePartNotes(sorted, std::nullopt, *stored, song.url);
    } catch (const std::exception& error) {
        reportAndReload(error);
        return;
    }
    model_.reloadNow();
    cache_[part.id] = sorted;
    notify();
    player_->refreshPlayback(part, song);
}

bool PartsModel::save(const PartState& state, const InstrumentPart& givenPart,
                      const SongNode& givenSong) {
    const InstrumentPart part = givenPart;
    const SongNode song = givenSong;
    const auto stored = partOnDisk(part, song);
    if (!stored || !notes(part, song)) return false;
    const std::vector<PartNote> sorted = roundedSorted(state.notes);
    if (!model_.library()) return false;
    try {
        Library library = *model_.library();
        keepChangedElsewhere(*stored, song, library);
        SongParts(library).savePartNotes(sorted, state.controllers, *stored, song.url);
    } catch (const std::exception& error) {
        reportAndReload(error);
        return false;
    }
    model_.reloadNow();
    if (state.marks) scores_->storeScoreMarks(*state.marks, part, song);
    if (state.texts) scores_->storeScoreTexts(*state.texts, part, song);
    cache_[part.id] = sorted;
    controllerCache_[part.id] = state.controllers;
    lastSaved_[part.id] = currentState(part, song, sorted);
    notify();
    player_->refreshPlayback(part, song);
    return true;
}

void PartsModel::applyScoreEdit(const ScoreMarks& marks, const std::string& name,
                                const InstrumentPart& part, const SongNode& song) {
    commitScoreSettingsEdit(
        name, part, song,
        [&](const InstrumentPart& p, const SongNode& s, const std::vector<PartNote>& current,
            const std::vector<ControllerEvent>& events) {
            return std::pair(
                PartState{current, events, scores_->scoreSettings(p, s).marks, std::nullopt},
                PartState{current, events, marks, std::nullopt});
        },
        [&](const InstrumentPart& p, const SongNode& s) {
            if (!scores_->storeScoreMarks(marks, p, s)) return false;
            player_->refreshPlayback(p, s);
            return true;
        });
}

void PartsModel::applyScoreTextEdit(const ScoreTexts& texts, const std::string& name,
                                    const InstrumentPart& part, const SongNode& song) {
    commitScoreSettingsEdit(
        name, part, song,
        [&](const InstrumentPart& p, const SongNode& s, const std::vector<PartNote>& current,
            const std::vector<ControllerEvent>& events) {
            ScoreTexts old = scores_->scoreSettings(p, s).texts;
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

void PartsModel::commitScoreSettingsEdit(const std::string& name, const InstrumentPart& givenPart,
                                         const SongNode& givenSong,
                                         const ScoreSettingsStates& states,
                                         const ScoreSettingsStore& store) {
    const InstrumentPart part = givenPart;
    const SongNode song = givenSong;
    const auto current = notes(part, song);
    if (!current) return;
    forgetHistoryIfChanged(part, song, *current);
    auto [before, after] = states(part, song, *current, controllers(part, song));
    if (before == after) return;
    if (!store(part, song)) return;
    lastSaved_[part.id] = currentState(part, song, *current);
    record(part.id, name, std::move(before), std::move(after));
}

void PartsModel::applyControllerEdit(const std::vector<ControllerEvent>& newControllers,
                                     const std::optional<std::vector<PartNote>>& newNotes,
                                     const std::string& name, const InstrumentPart& givenPart,
                                     const SongNode& givenSong) {
    const InstrumentPart part = givenPart;
    const SongNode song = givenSong;
    const auto current = notes(part, song);
    if (!current) return;
    forgetHistoryIfChanged(part, song, *current);
    const ScoreMarks marks = scores_->scoreSettings(part, song).marks;
    PartState before{*current, controllers(part, song), marks, std::nullopt};
    PartState after{{}, newControllers, marks, std::nullopt};
    for (const PartNote& note : newNotes.value_or(*current))
        after.notes.push_back(note.roundedToTicks());
    std::stable_sort(
        after.controllers.begin(), after.controllers.end(),
        [](const ControllerEvent& a, const ControllerEvent& b) { return a.position < b.position; });
    if (after == before || !save(after, part, song)) return;
    record(part.id, name, std::move(before), std::move(after));
}

void PartsModel::followBarOne(const Take& take, const SongNode& song, std::int64_t shift) {
    if (shift == 0) return;
    withTake_->followBarOne(take, song, shift);
    emit partsOfTakeMoved(take.id, song.meta.id, shift);
}

}  // namespace cadrillo
