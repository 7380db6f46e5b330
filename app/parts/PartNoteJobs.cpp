/*
 * Finds the notes in a take's audio and makes an instrument part of them, one job at a time.
 * findNotes sets up a Run and looks for the beat, transcribeNotes works in the background,
 * placeAndSave fits the notes to bars and has makePart write them, and finishPart completes the
 * part once the library has been read again. The shared Run carries inputs and results along this
 * path. Since each step comes back later, it first asks whether its run is still the current one,
 * and end clears the job so that another can start.
 */
#include "app/parts/PartNoteJobs.h"

#include <QFutureWatcher>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <algorithm>
#include <cctype>

#include "app/base/AppBundle.h"
#include "app/base/BackgroundTask.h"
#include "app/library/AppModel.h"
#include "app/library/LibrarySelection.h"
#include "app/library/SongRecords.h"
#include "app/parts/PartSettings.h"
#include "app/parts/PartsModel.h"
#include "app/takes/TakesModel.h"
#include "core/analysis/NoteFinderPlacement.h"
#include "core/analysis/NoteFinderResult.h"
#include "core/library/LibraryError.h"
#include "core/library/SongNode.h"
#include "core/library/SongParts.h"
#include "core/model/FileNaming.h"
#include "core/model/UserError.h"
#include "core/render/PartLink.h"
#include "platform/audio/SystemAudioFileOpener.h"
#include "platform/ml/NoteFinder.h"
#include "platform/ml/NoteTranscriptionModel.h"

namespace cadrillo {

namespace {

QString inQuotes(const std::string& title) {
    return QStringLiteral("\u201C") + QString::fromStdString(title) + QStringLiteral("\u201D");
}

// Gives a copy, so the result outlives the list it was found in.
std::optional<Take> takeWithID(const std::vector<Take>& takes, const UUID& id) {
    for (const Take& take : takes)
        if (take.id == id) return take;
    return std::nullopt;
}

// "Bass", "Other", ...: the source's stored word as the messages name it.
std::string sourceWord(NoteSource source) {
    std::string word(source.text());
    if (!word.empty()) word.front() = static_cast<char>(std::toupper(word.front()));
    return word;
}

std::vector<FoundNote> findWithAppModel(const std::filesystem::path& file, NoteSource source,
                                        std::stop_token stop,
                                        const std::function<void(double)>& progress) {
    const std::filesystem::path folder =
        AppBundle::expectedResourcesFolder() / NoteTranscriptionModel::resourceFolder;
    return NoteFinder::findNotes(file, source, folder, SystemAudioFileOpener(), std::move(stop),
                                 progress);
}

}  // namespace

// What a job carries from its start to its end.
struct PartNoteJobs::Run {
    // Copies, because the references given to findNotes need not last until the job's later steps.
    Take take;
    SongNode song;
    std::filesystem::path audio;
    NoteSource source;
    std::optional<MeterTempo> tempoHint;
    std::string takeTitle;
    std::string partTitle;
    std::optional<InstrumentPart> redone;
    std::stop_source stop;

    // Filled in along the way: the beats after the beat search, then the placement, the placed
    // notes and the grid in placeAndSave, and the part in makePart.
    std::optional<BeatMap> beats;
    NoteFinderPlacement placement;
    NoteFinderPlacement::Result placed;
    std::optional<QuantizeGrid> grid;
    std::optional<InstrumentPart> made;
};

// The finder is held in a member and copied into each job, so replacing it affects jobs whose
// transcription starts afterwards.
PartNoteJobs::PartNoteJobs(PartsModel& parts) : transcribe(findWithAppModel), parts_(parts) {}

PartNoteJobs::~PartNoteJobs() {
    // Asks the running work to stop without waiting for it.
    if (task_) task_->request_stop();
}

void PartNoteJobs::findNotes(const Take& take, NoteSource source, const SongNode& song,
                             std::optional<MeterTempo> tempoHint,
                             const std::optional<InstrumentPart>& redone) {
    // A second request while a job runs, or one for a source without pitches, is dropped without a
    // message.
    if (job_ || !source.isPitched()) return;
    // Checked before any job state is set, so a refused file name leaves no job behind.
    const auto audio = FileNaming::joinStoredName(song.takesFolder(), take.file);
    if (!audio) {
        parts_.setErrorMessage(QString::fromUtf8(LibraryError::unsafeFileName(take.file).what()));
        return;
    }
    auto run = std::make_shared<Run>();
    run->take = take;
    run->song = song;
    run->audio = *audio;
    run->source = source;
    run->tempoHint = tempoHint;
    run->takeTitle = take.title;
    // A stem is named after the take it was split from, if the song still has that take; otherwise
    // its own title stays. The audio and the take's id remain the stem's.
    if (take.stemOf)
        if (const auto whole = takeWithID(song.takes(), *take.stemOf))
            run->takeTitle = whole->title;
    // A redone part keeps its title, a new one gets it from the source and the take.
    run->partTitle = redone ? redone->title : source.title(run->takeTitle);
    run->redone = redone;

    job_ = NoteJob{song.id(), take.id, run->takeTitle, 0, NoteJob::findingBeat};
    // Copies of a stop source share one state, so a stop asked for through task_ reaches the token
    // the transcription holds.
    task_ = run->stop;
    running_ = run;
    emit parts_.noteJobChanged();

    const auto beatFound = [this, run](std::optional<BeatMap> beats) {
        if (!isCurrent(run)) return;
        // A stop during the beat search takes effect here, before the transcription is begun.
        if (run->stop.stop_requested()) return end(run);
        run->beats = std::move(beats);
        job_->stage = NoteJob::findingNotes;
        emit parts_.noteJobChanged();
        transcribeNotes(run);
    };
    if (!parts_.takes) {
        // Queued rather than called directly, so the job goes on after findNotes has returned,
        // just as it does with a real search.
        QMetaObject::invokeMethod(
            &parts_, [beatFound] { beatFound(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    // A search that ends without a result counts as no beat, so the job always ends.
    auto* watcher = new QFutureWatcher<std::optional<BeatMap>>(&parts_);
    QObject::connect(watcher, &QFutureWatcherBase::finished, &parts_, [watcher, beatFound] {
        // The watcher is sending the signal right now, so it can't be deleted directly here.
        watcher->deleteLater();
        const auto future = watcher->future();
        beatFound(future.resultCount() > 0 ? future.result() : std::nullopt);
    });
    // Set after the connection is made, so that a search which ends quickly isn't missed.
    watcher->setFuture(parts_.takes->beats().findBeats(take, song, false, true));
}

void PartNoteJobs::transcribeNotes(const std::shared_ptr<Run>& run) {
    // Each value goes to the main thread on its own; one that comes after its job has
    // ended, or from a job that is not the running one, changes nothing.
    const QPointer<PartsModel> model(&parts_);
    // Weak, so that progress values still on their way don't keep an ended run alive.
    const std::weak_ptr<Run> weak = run;
    auto progress = [model, weak, answer = MainThreadAnswer(&parts_)](double value) {
        answer.post([model, weak, value] {
            PartNoteJobs& jobs = model->noteJobs();
            // lock() gives null once the run has gone. job_ is tested as well, since the lines
            // below write to it.
            if (!jobs.job_ || !jobs.isCurrent(weak.lock())) return;
            jobs.job_->progress = std::clamp(value, 0.0, 1.0);
            emit jobs.parts_.noteJobChanged();
        });
    };
    runInBackground(
        parts_.model().pool(), &parts_, TaskPriority::userInitiated,
        [transcribe = transcribe, audio = run->audio, source = run->source,
         stop = run->stop.get_token(),
         progress] { return transcribe(audio, source, stop, progress); },
        [this, run](Outcome<std::vector<FoundNote>> found) {
            if (!isCurrent(run)) return;
            if (run->stop.stop_requested()) return end(run);
            if (found.failed()) {
                try {
                    // Rethrown to tell the kinds apart: a cancelled job ends silently, another
                    // failure shows its message.
                    std::rethrow_exception(found.error);
                } catch (const Cancelled&) {
                } catch (const std::exception& error) {
                    parts_.setErrorMessage(QString::fromUtf8(error.what()));
                }
                return end(run);
            }
            placeAndSave(run, std::move(*found.value));
        });
}

// Every early return goes through end, because findNotes refuses new work for as long as job_ is
// set.
void PartNoteJobs::placeAndSave(const std::shared_ptr<Run>& run, std::vector<FoundNote> found) {
    // The song and take as they are now: either may have gone while the job ran.
    // Held while the part is made: a load of the library meanwhile replaces the shown one.
    const auto snapshot = parts_.model().sharedSnapshot();
    const SongNode* current = snapshot->song(run->song.id());
    if (!current) return end(run);
    const SongNode& song = *current;
    const auto take = takeWithID(song.takes(), run->take.id);
    if (!take) return end(run);

    // The take, tempo and meter come from the present song, not from the copies made at the start,
    // so changes made during the job count.
    run->placement = NoteFinderPlacement::make(*take, run->beats, run->tempoHint, song.meta.bpm,
                                               song.meta.timeSignature);
    run->placed = run->placement.place(std::move(found), run->source);
    if (run->placed.notes.empty()) {
        const QString where = run->source.isWhole()
                                  ? inQuotes(run->takeTitle)
                                  : QStringLiteral("the ") +
                                        QString::fromStdString(sourceWord(run->source)) +
                                        QStringLiteral(" part of ") + inQuotes(run->takeTitle);
        parts_.setErrorMessage(QStringLiteral("No notes were found in ") + where +
                               QStringLiteral("."));
        return end(run);
    }
    // Without found beats or a downbeat there is nothing to snap to: no grid is worked out, and a
    // message says so after the reload.
    const bool steady = run->placement.beats || run->placement.hasDownbeat();
    if (steady && run->source.quantizes())
        run->grid = NoteFinderResult::quantizeGrid(run->placed.notes);

    // Both tests are needed: makePart also returns true when there is no library, and then no part
    // was made.
    const bool made = makePart(*run, song) && run->made;
    // The new part's record was written under the song's lock; the rest waits for the
    // library read again in the background, which lists it.
    parts_.model().reloadThen([parts = QPointer<PartsModel>(&parts_), run, made, steady] {
        // The parts model may have gone during the reload, and the job object is reached through
        // it.
        if (!parts) return;
        PartNoteJobs& jobs = parts->noteJobs();
        if (made) jobs.finishPart(*run);
        if (!steady)
            parts->setErrorMessage(QStringLiteral("No steady beat was found in ") +
                                   inQuotes(run->takeTitle) + QStringLiteral(", so the notes in ") +
                                   inQuotes(run->partTitle) +
                                   QStringLiteral(" aren't snapped to bars."));
        // The job stays current until the reload is over, so no other one can start before the new
        // part is finished.
        jobs.end(run);
    });
}

// Writes the new part, its source record and its notes, then puts it in the place of a redone one.
// Returns false after an error, which has been reported by then.
bool PartNoteJobs::makePart(Run& run, const SongNode& song) {
    AppModel& model = parts_.model();
    if (!model.library()) return true;
    std::optional<PartSource> madeFrom;
    // Notes placed at a fixed tempo carry no source record; redoSource then has to go by the
    // part's title.
    if (!run.placed.fixedTempo)
        madeFrom = PartSource{run.take.id, std::string(run.source.text()), run.placed.firstBar};
    bool done = false;
    try {
        Library library = *model.library();
        SongParts songParts(library);
        InstrumentPart part = songParts.createPart(
            run.partTitle, run.redone ? run.redone->preset() : run.source.preset(), song.url);
        try {
            songParts.updatePart(part.id, song.url, [&](InstrumentPart& stored) {
                stored.bars = run.placed.bars;
                stored.setMadeFrom(madeFrom);
            });
            // updatePart changes the stored record, not this copy, so both values are set again
            // here for savePartNotes and for run.made.
            part.bars = run.placed.bars;
            part.setMadeFrom(madeFrom);
            songParts.savePartNotes(run.placed.notes, run.placed.controllers, part, song.url);
        } catch (const std::exception&) {
            // A part half made goes to Recently Deleted; the first failure is the one told.
            try {
                songParts.deletePart(part, song.url);
            } catch (const std::exception&) {
            }
            throw;
        }
        run.made = part;
        // The old part is removed after the new one is completely written, so a failure up to here
        // leaves it in place.
        if (run.redone) {
            std::optional<SongMeta> meta;
            try {
                // Read afresh, as the order of the parts may have changed since the snapshot. If
                // the record can't be read or no longer lists the old part, the new one stays
                // where it was put.
                meta = library.readSongMeta(song.url).meta;
            } catch (const std::exception&) {
            }
            const auto at =
                meta ? std::ranges::find(meta->parts, run.redone->id, &InstrumentPart::id)
                     : std::vector<InstrumentPart>::iterator();
            if (meta && at != meta->parts.end()) {
                const auto index = at - meta->parts.begin();
                songParts.deletePart(*at, song.url);
                library.updateMeta<SongMeta>(song.url, [&](SongMeta& stored) {
                    const auto made = std::ranges::find(stored.parts, part.id, &InstrumentPart::id);
                    if (made == stored.parts.end()) return;
                    InstrumentPart moved = std::move(*made);
                    stored.parts.erase(made);
                    // The bound keeps the place inside a list that may have become shorter. Take
                    // A, B, C, D, where D replaces B at index 1: deleting B leaves A, C, D, taking
                    // D out leaves A, C, and min(1, 2) puts it back at 1, giving A, D, C.
                    const auto to = std::min<std::ptrdiff_t>(
                        index, static_cast<std::ptrdiff_t>(stored.parts.size()));
                    stored.parts.insert(stored.parts.begin() + to, std::move(moved));
                });
            }
        }
        done = true;
    } catch (const std::exception& error) {
        model.reportError(error);
    }
    return done;
}

// Called after the reload and only with a part made, so run.made can be read without a test.
void PartNoteJobs::finishPart(const Run& run) {
    AppModel& model = parts_.model();
    const UUID songID = run.song.id();
    if (const SongNode* song = model.snapshot().song(songID)) {
        // The section is added when the song doesn't show it yet, so that the part can be seen.
        if (std::ranges::find(song->meta.sectionOrder, "parts") == song->meta.sectionOrder.end()) {
            parts_.songRecords().changeSong(songID,
                                            [](SongMeta& meta) { meta.addSection("parts"); });
        }
    }
    if (run.grid) {
        // The part as the snapshot now has it; nothing when its file is not there.
        QuantizeSettings settings;
        settings.grid = run.grid;
        parts_.settings().quantize(settings, run.made->id, songID);
    }
    if (LibrarySelection* sidebar = parts_.sidebar; sidebar && run.redone)
        if (sidebar->selection() == SidebarItem::part(songID, run.redone->id))
            sidebar->setSelection(SidebarItem::part(songID, run.made->id));
    // A redone part takes its old one's place; only a new one is news.
    if (!run.redone) emit parts_.partsMade(songID, 1);
}

void PartNoteJobs::end(const std::shared_ptr<Run>& run) {
    // A late call from an earlier run must not clear the job that is running now.
    if (!isCurrent(run)) return;
    running_.reset();
    job_.reset();
    task_.reset();
    // Sent after all three are cleared, so listeners already see that no job is running.
    emit parts_.noteJobChanged();
}

// Prefers the take and source recorded in the part. When there is no record, its take has gone or
// its source word isn't known, the part's title is tried against the song's takes.
std::optional<PartNoteJobs::Source> PartNoteJobs::redoSource(const InstrumentPart& part,
                                                             const SongNode& song) const {
    const std::vector<Take> takes = song.takes();
    if (const auto& madeFrom = part.madeFrom())
        if (const auto take = takeWithID(takes, madeFrom->take))
            if (const auto source = NoteSource::fromText(madeFrom->source))
                return Source{*take, *source};
    if (const auto named = PartLink::sourceFromTitle(part.title, takes))
        return Source{named->take, named->source};
    return std::nullopt;
}

void PartNoteJobs::redoFromTake(const InstrumentPart& part, const SongNode& song) {
    const auto source = redoSource(part, song);
    if (!source) {
        parts_.setErrorMessage(inQuotes(part.title) +
                               QStringLiteral(" wasn't made from a take that's still here, so it "
                                              "can't be redone."));
        return;
    }
    // Passing the part makes this a redo: the new part takes over its title, preset and place. No
    // tempo hint is given.
    findNotes(source->take, source->source, song, std::nullopt, part);
}

}  // namespace cadrillo
