/*
 * Reads the drum grids of parts from the library on demand, keeps them cached, and saves each edit
 * with a history per part. machine() is where the other methods get the grid. change and
 * useDrummer go through commit, which edits a copy, saves it and then records the step; undo and
 * redo go through install, which moves the history first and writes after. A successful write ends
 * in written, which refreshes song, cache and playback. lastSaved_ tells this model's own writes
 * from changes made elsewhere, which end the history.
 */
#include "app/drums/DrumsModel.h"

#include <openssl/rand.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <utility>

#include "app/drums/DrumBassFollow.h"
#include "app/drums/DrumRegions.h"
#include "app/library/AppModel.h"
#include "app/library/SongRefresh.h"
#include "app/parts/PartEditQueue.h"
#include "app/parts/PartsModel.h"
#include "app/parts/PartsPlayer.h"
#include "core/drums/DrumParts.h"
#include "core/library/DeletedItem.h"
#include "core/library/FileFacts.h"
#include "core/library/LibrarySnapshot.h"
#include "core/library/RecentlyDeleted.h"
#include "core/library/SongNode.h"
#include "core/library/SongParts.h"
#include "core/model/InstrumentPreset.h"
#include "core/model/UserError.h"

namespace cadrillo {

namespace {

// Whether the file holds what this model last wrote or read: compared as the drum file
// stores them, since a machine with regions keeps no chain there and reads back with one.
bool sameInFile(const DrumMachine& a, const DrumMachine& b, TimeSignature meter) {
    // Plain equality is tried first, so the two are written out as text only when they differ in
    // memory.
    return a == b || DrumFile::write(a, {}, meter) == DrumFile::write(b, {}, meter);
}

// The grid as the page shows it and a change saves it: in the song's meter. Reading writes
// nothing; the file takes the song's meter, and the part's record the machine's bars, at
// the next change the user makes.
DrumFile::Parsed inSongMeter(DrumFile::Parsed grid, TimeSignature songMeter) {
    const bool sameMeter =
        grid.meter && grid.meter->beats == songMeter.beats && grid.meter->unit == songMeter.unit;
    // A 3/4 file in a 4/4 song is converted, a 4/4 file is left alone. A file that names no meter
    // is taken as it stands and merely labelled with the song's.
    if (grid.meter && !sameMeter) grid.machine = grid.machine.withMeter(*grid.meter, songMeter);
    grid.meter = songMeter;
    return grid;
}

}  // namespace

// The companions are handed this model while it is still being built, so their constructors may do
// no more than keep the reference. seeds starts as the random source but can be replaced.
DrumsModel::DrumsModel(AppModel& model, PartsModel& parts, QObject* parent)
    : QObject(parent),
      seeds(&DrumsModel::randomSeed),
      model_(model),
      parts_(parts),
      regions_(std::make_unique<DrumRegions>(*this)),
      bassFollow_(std::make_unique<DrumBassFollow>(*this)) {}

// The wait happens in the destructor's body, before any member is destroyed, so bassFollow_ is
// still there while the last tasks finish.
DrumsModel::~DrumsModel() {
    // A bass follow's listening calls back into this model when it ends.
    model_.pool().waitForDone();
}

std::uint32_t DrumsModel::randomSeed() {
    std::uint32_t seed = 0;
    // Zero is drawn again, which leaves the range 1 to 4294967295.
    while (seed == 0) {
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&seed), sizeof seed) != 1)
            throw std::runtime_error("The system's random source failed.");
    }
    return seed;
}

// Null when the part has no steps. The pointer leads into the map, and machine() may erase that
// entry, so take it after reading the grid and not before.
const DrumsModel::History* DrumsModel::history(const UUID& partID) const {
    const auto found = histories_.find(partID);
    return found == histories_.end() ? nullptr : &found->second;
}

std::optional<QString> DrumsModel::notice(const UUID& partID) const {
    // The order decides which line shows when several apply: what the last save put into Recently
    // Deleted comes first, then differing files, then a foreign meter.
    if (const auto kept = keptNotices_.find(partID); kept != keptNotices_.end())
        return kept->second;
    if (differing_.contains(partID)) return QString::fromUtf8(differsText);
    if (const auto meter = otherMeter_.find(partID); meter != otherMeter_.end())
        return QStringLiteral(
                   "This beat was written in %1. Your first change keeps it as it was "
                   "in Recently Deleted.")
            .arg(QString::fromStdString(meter->second.description()));
    return std::nullopt;
}

void DrumsModel::setErrorMessage(std::optional<QString> message) {
    if (message == errorMessage_) return;
    errorMessage_ = std::move(message);
    emit errorMessageChanged();
}

// ---- Reading ----

std::optional<DrumFile::Parsed> DrumsModel::machine(const InstrumentPart& part,
                                                    const SongNode& song) {
    // An empty result is cached too, so a missing or unreadable file is not tried again until the
    // entry is erased, as reloadGrid and clearGrids do.
    if (const auto cached = grids_.find(part.id); cached != grids_.end()) return cached->second;
    if (!model_.library()) return std::nullopt;
    std::optional<DrumFile::Parsed> grid;
    try {
        Library library = *model_.library();
        bool differs = false;
        // Cleared before the read, so that an old entry does not outlive a file that now has the
        // song's meter or cannot be read.
        otherMeter_.erase(part.id);
        if (auto read = DrumParts(library).readDrumFile(part, song.url, &differs)) {
            // The file's own meter has to be noted before inSongMeter, which takes over what was
            // read and replaces the meter with the song's.
            const TimeSignature meter = song.meta.timeSignature;
            if (read->meter && read->meter->isValid() &&
                (read->meter->beats != meter.beats || read->meter->unit != meter.unit))
                otherMeter_[part.id] = *read->meter;
            grid = inSongMeter(std::move(*read), meter);
        }
        unreadableGrids_.erase(part.id);
        if (grid && differs)
            differing_.insert(part.id);
        else
            differing_.erase(part.id);
    } catch (const std::exception&) {
        // The grid is empty for a missing file as well; this set is what tells the unreadable one
        // apart.
        unreadableGrids_.insert(part.id);
        differing_.erase(part.id);
    }
    // Cached before changed() is emitted below, so a listener that asks for the grid gets this one
    // instead of starting another read.
    grids_[part.id] = grid;
    if (grid) {
        // On the first read there is nothing to compare with and the history stays. Later, a file
        // that holds something other than the last known grid ends it, since undoing would write
        // over the foreign change.
        if (const auto saved = lastSaved_.find(part.id);
            saved != lastSaved_.end() &&
            !sameInFile(saved->second, grid->machine, song.meta.timeSignature)) {
            // Changed elsewhere: its steps no longer apply.
            histories_.erase(part.id);
            keptSteps_.erase(part.id);
        }
        lastSaved_[part.id] = grid->machine;
    }
    emit changed();
    return grid;
}

// The preset is tested first, so no drum file is read for parts that are no drum kit.
bool DrumsModel::hasGrid(const InstrumentPart& part, const SongNode& song) {
    return isDrumKit(part.preset()) && machine(part, song).has_value();
}

void DrumsModel::reloadGrid(const UUID& partID) {
    // Only the cached reading goes. The history and lastSaved_ stay, so the next read can tell
    // whether the steps still apply.
    grids_.erase(partID);
    unreadableGrids_.erase(partID);
    emit changed();
}

void DrumsModel::clearGrids() {
    // Nothing cached means nothing changes for listeners, so no signal is sent.
    if (grids_.empty() && unreadableGrids_.empty()) return;
    grids_.clear();
    unreadableGrids_.clear();
    emit changed();
}

std::string DrumsModel::currentPattern(const InstrumentPart& part, const SongNode& song) {
    const auto grid = machine(part, song);
    if (!grid) return "A";
    const DrumMachine& drums = grid->machine;
    if (drums.hasRegions()) {
        const auto indices = selectedRegionIndices(part, song);
        // The set is ordered, so with several regions selected the pattern of the earliest one is
        // shown.
        const auto index = indices.empty() ? 0 : *indices.begin();
        if (index >= 0 && static_cast<std::size_t>(index) < drums.regions.size())
            return drums.regions[static_cast<std::size_t>(index)].pattern;
    }
    // A chosen name counts only while the grid still has that pattern. After it come the first
    // pattern of the chain, then the first pattern of all, then "A".
    if (const auto chosen = selected_.find(part.id);
        chosen != selected_.end() && drums.pattern(chosen->second))
        return chosen->second;
    const auto sequence = drums.chainPatterns();
    if (!sequence.empty()) return sequence.front()->name;
    return drums.patterns.empty() ? "A" : drums.patterns.front().name;
}

bool DrumsModel::selectPattern(const UUID& partID, const std::string& name) {
    // The result says whether changed() was sent; DrumRegions::select relies on it to send exactly
    // one signal. A part's first choice counts as a change even if that pattern was already
    // showing.
    if (const auto found = selected_.find(partID);
        found != selected_.end() && found->second == name)
        return false;
    selected_[partID] = name;
    emit changed();
    return true;
}

std::set<std::int64_t> DrumsModel::selectedRegionIndices(const InstrumentPart& part,
                                                         const SongNode& song) {
    const auto grid = machine(part, song);
    if (!grid || !grid->machine.hasRegions()) return {};
    std::set<std::int64_t> indices;
    // Names that have no region any more drop out: with B and D stored and regions A, B and C,
    // only the index of B remains.
    if (const auto* names = regions_->selectedPatterns(part.id))
        for (const std::string& name : *names)
            if (const auto index = grid->machine.regionIndex(name)) indices.insert(*index);
    // A part with regions always has one selected, so callers get an empty set only when there is
    // no grid or no regions.
    if (indices.empty()) indices.insert(0);
    return indices;
}

// ---- Changing ----

bool DrumsModel::change(const InstrumentPart& part, const SongNode& song, const std::string& name,
                        const Edit& edit) {
    // True only when something was stored: false for a missing grid, an edit without effect or a
    // failed save.
    return commit(part, song, name, edit, std::nullopt, nullptr);
}

bool DrumsModel::commit(const InstrumentPart& part, const SongNode& song, const std::string& name,
                        const Edit& edit, const std::optional<std::string>& keepAs,
                        std::optional<DrumParts::Kept>* kept) {
    // This is a copy, not the cached grid itself. The save replaces the cache entry, while before
    // must stay valid for the history.
    const auto grid = machine(part, song);
    if (!grid) return false;
    const DrumMachine& before = grid->machine;
    DrumMachine after = before;
    edit(after);
    // An edit that leaves the machine as it was touches no file and makes no step. Edits such as
    // moveInChain count on this to reject an index simply by doing nothing.
    if (after == before) return false;
    // Stamped after the comparison, so a tempo that differs from the song's does not make a step
    // by itself.
    after.stampTempo(song.meta.bpm, &before);
    // By id: the save puts a fresh snapshot in place of the one `part` may lie in.
    const UUID partID = part.id;
    // Files that hold what the grid does not are written back when this step is undone.
    std::optional<StoredFiles> files = storedFiles(part, song);
    std::optional<DrumParts::Kept> copy;
    if (!save(after, grid->unknownLines, part, song, keepAs, &copy)) return false;
    // An existing history is kept; the limit matters only when the part gets its first step.
    auto [entry, made] = histories_.try_emplace(partID, historyLimit);
    entry->second.record(name, before, after);
    // Remembered apart from the history when the save kept a copy or was asked to. The old files
    // stay with the step only if the copy differed from the grid; otherwise undoing can save the
    // grid as usual.
    if (copy || keepAs) {
        if (!copy || !copy->differed) files.reset();
        keptSteps_[partID].push_back(KeptStep{after, keepAs, copy, std::move(files)});
    }
    if (kept) *kept = std::move(copy);
    emit changed();
    return true;
}

std::optional<DrumsModel::StoredFiles> DrumsModel::storedFiles(const InstrumentPart& part,
                                                               const SongNode& song) const {
    // Must run before the save, which overwrites the files and clears both sets tested here. In
    // the plain case the grid already says all there is, and nothing is read.
    if (!model_.library() || (!differing_.contains(part.id) && !otherMeter_.contains(part.id)))
        return std::nullopt;
    try {
        Library library = *model_.library();
        const auto drum = DrumParts::drumFileURL(part, song.url);
        if (!drum) return std::nullopt;
        StoredFiles files{library.readData(*drum), std::nullopt, part.bars};
        // A part without a MIDI file leaves this empty, and restoreFiles then writes none.
        if (const auto midi = partMIDIFileURL(part, song.url); midi && itemExists(*midi))
            files.midiFile = library.readData(*midi);
        return files;
    } catch (const std::exception&) {
        // The copy the save keeps in Recently Deleted is then the way back.
        return std::nullopt;
    }
}

// Writes the bytes read by storedFiles back as they were, not through the grid, so what the grid
// cannot express returns too.
bool DrumsModel::restoreFiles(const StoredFiles& files, const DrumMachine& grid,
                              const InstrumentPart& part, const SongNode& song) {
    if (!model_.library()) return false;
    try {
        Library library = *model_.library();
        const auto drum = DrumParts::drumFileURL(part, song.url);
        if (!drum) return false;
        SongParts parts(library);
        const auto setBars = [&] {
            parts.updatePart(part.id, song.url, [&](InstrumentPart& p) { p.bars = files.bars; });
        };
        // The record never says more bars than the drum file holds.
        const bool fewer = files.bars < part.bars;
        // Going from 8 bars back to 4, the record is lowered before the files are written; going
        // from 4 to 8, it is raised after them. A failure in between then leaves a record that
        // says too few bars, not too many.
        if (fewer) setBars();
        if (const auto midi = partMIDIFileURL(part, song.url); midi && files.midiFile)
            library.writeData(*files.midiFile, *midi);
        library.writeData(files.drumFile, *drum);
        if (!fewer && files.bars != part.bars) setBars();
    } catch (...) {
        report(std::current_exception(), part);
        return false;
    }
    keptNotices_.erase(part.id);
    // No grid is passed, so the file is read again on the next request, and that read also finds
    // anew whether it differs or has another meter.
    written(part.id, song.id(), std::nullopt, grid);
    return true;
}

void DrumsModel::written(const UUID& partID, const UUID& songID,
                         const std::optional<DrumFile::Parsed>& grid, const DrumMachine& machine) {
    // Only this song is read again, not the library.
    SongRefresh(model_).refresh(songID);
    if (grid)
        grids_[partID] = *grid;
    else
        grids_.erase(partID);  // read again, in the song's meter
    // Lets the next read recognise this model's own write; without it the history would be thrown
    // away as if the file had changed elsewhere.
    lastSaved_[partID] = machine;
    // What the parts model read of this part is read again; the other parts stay.
    parts_.refreshDocuments();
    parts_.player().refreshPlayback(partID, songID);
    emit changed();
}

// Removes a copy from Recently Deleted once its content is back in the part. Errors are swallowed
// because the undo itself has already succeeded.
void DrumsModel::takeBack(const DrumParts::Kept& kept) {
    try {
        Library library = *model_.library();
        DeletedItem item;
        item.wrapper = kept.wrapper;
        RecentlyDeleted(library).purgeDeleted(item);
    } catch (...) {
        // Restored or removed meanwhile: nothing is left to take back.
    }
}

bool DrumsModel::write(const DrumMachine& drums, const std::vector<std::string>& keptLines,
                       const InstrumentPart& part, const SongNode& song) {
    // Saves without recording an undo step and without asking for a copy by title.
    return save(drums, keptLines, part, song, std::nullopt, nullptr);
}

// Every grid write except restoreFiles passes here. The file is written first and the notices,
// cache and lastSaved_ follow only on success.
bool DrumsModel::save(const DrumMachine& drums, const std::vector<std::string>& keptLines,
                      const InstrumentPart& part, const SongNode& song,
                      const std::optional<std::string>& keepAs,
                      std::optional<DrumParts::Kept>* kept) {
    if (!model_.library()) return false;
    const UUID partID = part.id;
    const UUID songID = song.id();
    const TimeSignature meter = song.meta.timeSignature;
    std::optional<DrumParts::Kept> copy;
    try {
        Library library = *model_.library();
        copy = DrumParts(library).saveDrumPart(drums, keptLines, part, song.url, keepAs);
    } catch (...) {
        // Returns with the sets, notices and cache untouched, so they still describe the last grid
        // that was read or written.
        report(std::current_exception(), part);
        return false;
    }
    // The file now plays what its MIDI file holds; the line says where the rest went.
    differing_.erase(partID);
    otherMeter_.erase(partID);
    if (copy) {
        const QString title = QString::fromStdString(copy->title);
        // A title asked for by the caller decides the wording first; only then does it matter
        // whether the copy holds notes or the beat.
        const QString what = keepAs        ? QStringLiteral("The steps before the Drummer are")
                             : copy->notes ? QStringLiteral("The saved notes are")
                                           : QStringLiteral("The beat as it was is");
        keptNotices_[partID] =
            QStringLiteral("%1 in Recently Deleted as \u201C%2\u201D.").arg(what, title);
    } else {
        keptNotices_.erase(partID);
    }
    // Moved out only after the notice has used the title.
    if (kept) *kept = std::move(copy);
    // `part` and `song` are not used after: the song is read again.
    written(partID, songID, DrumFile::Parsed{drums, keptLines, meter}, drums);
    return true;
}

void DrumsModel::moveInChain(const InstrumentPart& part, const SongNode& song,
                             const std::string& name, std::int64_t index, std::int64_t offset) {
    change(part, song, name, [&](DrumMachine& drums) {
        const auto size = static_cast<std::int64_t>(drums.chain.size());
        const std::int64_t other = index + offset;
        // In a chain of 3, moving index 2 by 1 gives 3, which is outside, so nothing is swapped
        // and no step is stored.
        if (index < 0 || index >= size || other < 0 || other >= size) return;
        std::swap(drums.chain[static_cast<std::size_t>(index)],
                  drums.chain[static_cast<std::size_t>(other)]);
    });
}

void DrumsModel::removeFromChain(const InstrumentPart& part, const SongNode& song,
                                 const std::string& name, std::int64_t index) {
    change(part, song, name, [&](DrumMachine& drums) {
        if (index < 0 || index >= static_cast<std::int64_t>(drums.chain.size())) return;
        drums.chain.erase(drums.chain.begin() + index);
    });
}

void DrumsModel::setSwing(const InstrumentPart& part, const SongNode& song, const std::string& name,
                          double swing) {
    // NaN and infinity cannot be converted to an integer, so they are refused before the rounding.
    // A value of 57.5 becomes 58 and is then held to the allowed range.
    if (!std::isfinite(swing)) return;
    change(part, song, name, [&](DrumMachine& drums) {
        drums.swing = DrumMachine::swingRange.clamped(static_cast<std::int64_t>(std::round(swing)));
    });
}

void DrumsModel::useDrummer(const InstrumentPart& part, const SongNode& song,
                            const std::string& name, const std::string& pattern) {
    const auto grid = machine(part, song);
    if (!grid) return;
    // Worked out here, before commit, so the seed is drawn once and the machine that was compared
    // is the very one stored.
    DrumMachine after = grid->machine;
    after.useDrummer(pattern, seeds());
    if (after == grid->machine) return;
    // The steps it replaces outlive the undo history: after a restart they are still in
    // Recently Deleted, as the drum file was.
    commit(
        part, song, name, [&](DrumMachine& drums) { drums = after; },
        DrumParts::stepsBeforeDrummerTitle(part.title), nullptr);
}

// Finds the kept files that belong to a history entry, or null when that step kept none or the
// index is past the end. The pointer leads into a vector that commit appends to, so it is for
// immediate use.
DrumsModel::KeptStep* DrumsModel::keptStep(const UUID& partID, std::size_t step) {
    const auto kept = keptSteps_.find(partID);
    const History* steps = history(partID);
    if (kept == keptSteps_.end() || !steps || step >= steps->entries().size()) return nullptr;
    const DrumMachine& after = steps->entries()[step].after;
    for (KeptStep& entry : kept->second)
        if (entry.after == after) return &entry;
    return nullptr;
}

void DrumsModel::report(const std::exception_ptr& error, const InstrumentPart& part) {
    // Thrown again only to sort it by type: a UserError already carries words for the user,
    // anything else is turned into a message about the part and the file.
    try {
        std::rethrow_exception(error);
    } catch (const UserError& said) {
        model_.reportAndReload(said);
    } catch (...) {
        // The file system's own words, with the whole path, are no message for the user.
        model_.reportAndReload(UserError(
            PartEditQueue::unsavedMessage(part, PartEditQueue::failedFileName(error, part))));
    }
}

void DrumsModel::editDrummer(std::vector<DrumPattern>& patterns, std::string_view name,
                             const std::function<void(DrummerSettings&)>& edit) {
    // Stops at the first pattern of that name. An unknown name, or a pattern without a Drummer,
    // leaves everything as it was.
    for (DrumPattern& pattern : patterns) {
        if (pattern.name != name) continue;
        if (!pattern.drummer) return;
        DrummerSettings settings = *pattern.drummer;
        edit(settings);
        // Set after the edit, so the edit cannot leave another generator behind; clamping comes
        // last and covers whatever the edit wrote.
        settings.generator = DrummerSettings::currentGenerator;
        pattern.drummer = settings.clamped();
        return;
    }
}

// ---- Undo ----

void DrumsModel::undo(const InstrumentPart& part, const SongNode& song) {
    install(part, song, true);
}

void DrumsModel::redo(const InstrumentPart& part, const SongNode& song) {
    install(part, song, false);
}

void DrumsModel::install(const InstrumentPart& part, const SongNode& song, bool undoing) {
    // Read before the history is looked up, because the read erases the history when the file was
    // changed elsewhere. Looking it up first could leave steps pointing at a dead entry.
    const auto grid = machine(part, song);
    if (!grid) return;
    const auto found = histories_.find(part.id);
    if (found == histories_.end()) return;
    History& steps = found->second;
    if (undoing ? !steps.canUndo() : !steps.canRedo()) return;
    // The entry being crossed: with 3 steps applied, undo crosses entry 2 and redo crosses entry
    // 3, counted from 0.
    const std::size_t crossed = undoing ? steps.applied() - 1 : steps.applied();
    KeptStep* step = keptStep(part.id, crossed);
    // Moves the position in the history before anything is written; a failed write is answered
    // below by the opposite move.
    const auto target = undoing ? steps.undo() : steps.redo();
    if (!target) return;
    emit changed();
    std::optional<DrumParts::Kept> kept;
    // Undone, a step that replaced files holding more than the grid writes them back;
    // redone, the switch keeps the steps again.
    const bool done = undoing && step && step->files
                          ? restoreFiles(*step->files, *target, part, song)
                          : save(*target, grid->unknownLines, part, song,
                                 !undoing && step ? step->keepAs : std::nullopt, &kept);
    // A step that could not be written stays where it was, so trying again repeats it.
    if (!done) {
        if (undoing)
            steps.redo();
        else
            steps.undo();
        emit changed();
        return;
    }
    if (!step) return;
    if (!undoing) {
        // The redone save may have kept a new copy, which the next undo has to find and take back.
        step->kept = std::move(kept);
        return;
    }
    // What the copy holds is back in the part, unless it also holds notes the grid never
    // played that were not written back.
    if (step->kept && (step->files || !step->kept->differed)) takeBack(*step->kept);
    // Forgotten after the undo, so the same copy is not purged a second time. The step itself
    // stays, since a redo needs its title.
    step->kept.reset();
}

std::optional<std::string> DrumsModel::undoName(const UUID& partID) const {
    const History* steps = history(partID);
    return steps ? steps->undoName() : std::nullopt;
}

std::optional<std::string> DrumsModel::redoName(const UUID& partID) const {
    const History* steps = history(partID);
    return steps ? steps->redoName() : std::nullopt;
}

bool DrumsModel::canUndo(const UUID& partID) const {
    const History* steps = history(partID);
    return steps && steps->canUndo();
}

bool DrumsModel::canRedo(const UUID& partID) const {
    const History* steps = history(partID);
    return steps && steps->canRedo();
}

void DrumsModel::forgetPart(const UUID& partID) {
    // Clears the region selection along with this model's own state for the part, then sends a
    // single signal.
    grids_.erase(partID);
    histories_.erase(partID);
    selected_.erase(partID);
    regions_->forgetPart(partID);
    lastSaved_.erase(partID);
    differing_.erase(partID);
    otherMeter_.erase(partID);
    keptNotices_.erase(partID);
    keptSteps_.erase(partID);
    emit changed();
}

}  // namespace cadrillo
