/*
 * Turns region and lane commands into named lists of edits and puts them on the model's edit
 * queue, where they take their turn. Slow file work, such as reading a take's length, importing or
 * filing a bounce, runs on the model's pool and answers through a future. Paste draws on two
 * shared stores: the model's clipboard, and a list of cut regions with their notes or drummer
 * settings, which a cut fills before it removes anything. A bounce works on copies of the session
 * and plan, and belongs to the application when there is one, so it can outlast the page.
 */
#include "app/multitrack/DAWClipOperations.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/base/BackgroundTask.h"
#include "app/base/WhenFinished.h"
#include "app/library/AppModel.h"
#include "app/multitrack/DAWBouncer.h"
#include "app/multitrack/DAWFutures.h"
#include "core/analysis/AudioFileOpening.h"
#include "core/library/OfflinePlayback.h"
#include "core/library/PrivateFolder.h"
#include "core/library/SongTakes.h"
#include "core/library/WorkFolder.h"
#include "core/model/FileNaming.h"
#include "core/model/LibraryLayout.h"
#include "core/multitrack/DAWBounce.h"
#include "core/multitrack/DAWDrummerJSON.h"
#include "core/multitrack/DAWNewLane.h"
#include "platform/audio/SystemAudioFileOpener.h"
#include "platform/location/LibraryLocation.h"

namespace cadrillo {

namespace {

// Handed as a function to the clip actions, which may need a fresh id for each region they make.
UUID newID() {
    return UUID::random();
}

// The take file's length in seconds; none when it can't be read.
std::optional<double> durationOf(const Take& take, const std::filesystem::path& song,
                                 const Library& library) {
    // The name is joined to the takes folder below, so one that isn't a plain component counts as
    // unreadable.
    if (!FileNaming::isPlainComponent(take.file)) return std::nullopt;
    try {
        const auto file =
            OfflinePlayback::playableURL(LibraryLayout::takesFolder(song) / take.file, library);
        const auto reader = AudioFileOpening::open(file, SystemAudioFileOpener());
        // Written as a negation so that a NaN rate is refused along with zero and negative ones,
        // before the division.
        if (!(reader->sampleRate() > 0)) return std::nullopt;
        // Frames over frames per second: 441000 frames at 44100 Hz give 10 seconds.
        return static_cast<double>(reader->length().value()) / reader->sampleRate();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The song's takes read again into the model, on the model's own watch.
QFuture<void> songTakesRefreshed(DAWModel& model) {
    auto promise = startedPromise<void>();
    // The library and song are copied into the task, so the pool thread never touches the model;
    // only the completion does, with the model as its context.
    runInBackground(
        model.pool(), &model, TaskPriority::utility,
        [library = model.library(), song = model.song()]() mutable {
            try {
                return SongTakes(library).takes(song);
            } catch (const std::exception&) {
                // A failed read becomes an empty list, so the model's takes are replaced by none
                // and the future still finishes.
                return std::vector<Take>{};
            }
        },
        [&model, promise](Outcome<std::vector<Take>> outcome) {
            model.setSongTakes(outcome.value.value_or(std::vector<Take>{}));
            promise->finish();
        });
    return promise->future();
}

// What went wrong, said on the page while it is there, else as the application's error.
void tell(const QPointer<DAWModel>& model, AppModel* app, const std::string& message) {
    // The pointer turns null once the model is destroyed, which is how a closed page is noticed.
    // With neither page nor application the message is dropped.
    if (model)
        model->setNotice(message);
    else if (app)
        app->setErrorMessage(QString::fromStdString(message));
}

}  // namespace

DAWClipOperations::DAWClipOperations(DAWModel& model, QObject* parent)
    : QObject(parent), model_(model) {}

// stop_ is empty until the first bounce and then holds the latest one's source; asking a finished
// bounce to stop does nothing.
DAWClipOperations::~DAWClipOperations() {
    // A bounce the application holds goes on without the page; one of these operations alone
    // goes with them.
    if (stop_ && !model_.application()) stop_->request_stop();
}

// A session that came with a load error doesn't count. Bouncing to a take asks this, while
// bounce() itself needs only a session and a plan.
bool DAWClipOperations::hasSession() const {
    return model_.session() && !model_.loadError();
}

// While playing this moves from call to call, so a command that needs one position for several
// regions must read it once and keep it.
QuarterNotes DAWClipOperations::playhead() {
    return model_.transport().isPlaying() ? model_.playback().state().position()
                                          : model_.transport().startAt();
}

// Walks the session's clips rather than the selected ids, so the result is in session order and a
// selected id with no clip in the session drops out.
std::vector<DAWClip> DAWClipOperations::selectedClips() const {
    std::vector<DAWClip> clips;
    if (!model_.session()) return clips;
    for (const auto& clip : model_.session()->clips)
        if (model_.selected().contains(clip.id)) clips.push_back(clip);
    return clips;
}

void DAWClipOperations::select(const UUID& clip, bool extend) {
    if (!extend) {
        model_.setSelected({clip});
        return;
    }
    auto selected = model_.selected();
    // erase() returns how many it removed, so extending toggles: with A and B selected, B leaves A
    // alone, while C gives A, B and C.
    if (!selected.erase(clip)) selected.insert(clip);
    model_.setSelected(std::move(selected));
}

// The edits are already worked out, from the session as it was at the call; only applying them
// waits its turn. Use enqueueLane when the edit itself depends on what was queued before it.
QFuture<void> DAWClipOperations::enqueueEdits(std::vector<DAWEdit> edits, std::string name) {
    return model_.editQueue().enqueue([this, edits = std::move(edits), name = std::move(name)] {
        return model_.editQueue().apply(edits, name);
    });
}

QFuture<void> DAWClipOperations::splitSelected() {
    auto edits = DAWClipActions::split(selectedClips(), newID, playhead());
    // With nothing to split the future is already finished and the queue gets no empty step.
    return edits.empty() ? readyFuture() : enqueueEdits(std::move(edits), "Split Region");
}

QFuture<void> DAWClipOperations::duplicateSelected() {
    auto [edits, ids] = DAWClipActions::duplicate(selectedClips(), newID);
    if (edits.empty()) return readyFuture();
    // The copies are selected before the edits that add them are applied. Until then these ids
    // match no clip, and selectedClips() passes over them.
    model_.setSelected({ids.begin(), ids.end()});
    return enqueueEdits(std::move(edits), "Duplicate Region");
}

QFuture<void> DAWClipOperations::deleteSelected() {
    std::vector<DAWEdit> edits;
    for (const auto& clip : selectedClips())
        edits.push_back(DAWEdit::removeClip(clip.id));
    // Cleared only after the edits are gathered, because selectedClips() reads the selection.
    model_.setSelected({});
    return edits.empty() ? readyFuture() : enqueueEdits(std::move(edits), "Delete Region");
}

// One list for the whole process, like a clipboard, so what one page cuts another can paste. It
// has no lock, so use it from one thread only.
std::vector<DAWClipOperations::CutClip>& DAWClipOperations::cutClips() {
    static std::vector<CutClip> clips;
    return clips;
}

void DAWClipOperations::copySelected() {
    auto copied = DAWClipActions::copy(selectedClips());
    // Copying with nothing selected leaves the earlier clipboard and cut regions as they were.
    if (copied.empty()) return;
    DAWModel::clipboard() = std::move(copied);
    // Regions from an earlier cut go when the clipboard is replaced. cutSelected() relies on this:
    // it copies first, and cutFrom() then fills the emptied list.
    cutClips().clear();
}

QFuture<void> DAWClipOperations::cutSelected() {
    auto clips = selectedClips();
    if (clips.empty()) return readyFuture();
    copySelected();
    model_.setSelected({});
    // Reading the contents and removing the regions is a single queue entry, whose future finishes
    // only after the removal, so edits queued later come after the whole cut. The clips are
    // carried by value because the selection is already cleared.
    return model_.editQueue().enqueue([this, clips = std::move(clips)] {
        auto done = startedPromise<void>();
        cutFrom(clips, 0, done);
        return done->future();
    });
}

// Takes one clip per call, since its contents arrive later, and calls itself for the next. With
// three clips, indexes 0, 1 and 2 save contents and index 3 removes all three in one step, so
// nothing is removed before everything has been read.
void DAWClipOperations::cutFrom(std::vector<DAWClip> clips, std::size_t index,
                                const std::shared_ptr<QPromise<void>>& done) {
    if (index == clips.size()) {
        std::vector<DAWEdit> edits;
        for (const auto& clip : clips)
            edits.push_back(DAWEdit::removeClip(clip.id));
        // Applied directly, not through enqueueEdits(): this already runs inside a queue entry,
        // and a new entry would wait for this one, which in turn waits for the removal.
        whenFinished(model_.editQueue().apply(std::move(edits), "Delete Region"), this,
                     [done] { done->finish(); });
        return;
    }
    const DAWClip clip = clips[index];
    const auto next = [this, clips, index, done] { cutFrom(clips, index + 1, done); };
    // Stays null when the session or the lane has gone; the clip is then kept without contents by
    // the last branch.
    const DAWLane* lane = nullptr;
    if (model_.session())
        for (const auto& candidate : model_.session()->lanes)
            if (candidate.id == clip.lane) lane = &candidate;
    if (lane && lane->kind == DAWLaneKind::instrument) {
        whenFinished(model_.clipNotes(clip), this,
                     [clip, next](std::optional<std::vector<PartNote>> notes) {
                         // Notes that couldn't be read are stored as none; the region is still
                         // cut, and pasting it adds the region without a notes edit.
                         cutClips().push_back({clip, std::move(notes), std::nullopt});
                         next();
                     });
    } else if (lane && lane->kind == DAWLaneKind::drummer) {
        whenFinished(
            model_.drummerClip(clip), this,
            [clip, next](std::optional<DAWLibraryFiles::DrummerClip> read) {
                cutClips().push_back(
                    {clip, std::nullopt, read ? std::optional(read->settings) : std::nullopt});
                next();
            });
    } else {
        // An audio region needs no more than its clip record, since pasting keeps the file it
        // names.
        cutClips().push_back({clip, std::nullopt, std::nullopt});
        next();
    }
}

// Makes the edits that bring back cut regions, matching clipboard records to cut clips by their
// old id, and appends the new ids to `ids`. A record is skipped if it wasn't cut, if its lane has
// gone, or if its region is in the session, which leaves that one to the ordinary paste. The
// caller must have checked that there is a session.
std::vector<DAWEdit> DAWClipOperations::restoreEdits(QuarterNotes at,
                                                     std::vector<UUID>& ids) const {
    std::vector<DAWEdit> edits;
    const DAWSession& session = *model_.session();
    // Each restored region takes the next value, so they stack in clipboard order: starting from
    // 7, two regions get 7 and 8.
    std::int64_t top = topAbove(session);
    for (const auto& record : DAWModel::clipboard()) {
        const auto cut = std::find_if(cutClips().begin(), cutClips().end(),
                                      [&](const CutClip& c) { return c.clip.id == record.id; });
        const auto lane = std::find_if(session.lanes.begin(), session.lanes.end(),
                                       [&](const DAWLane& l) { return l.id == record.lane; });
        const bool inSession = std::any_of(session.clips.begin(), session.clips.end(),
                                           [&](const DAWClip& c) { return c.id == record.id; });
        if (cut == cutClips().end() || lane == session.lanes.end() || inSession) continue;
        DAWClip clip = cut->clip;
        // A new id each time lets the same cut be pasted repeatedly; the stored clip keeps its old
        // id, which the clipboard record is matched against.
        clip.id = newID();
        clip.lane = record.lane;
        // The record holds an offset from the paste point: pasted at quarter 8, a record at 2
        // starts at 10.
        clip.start = at + record.at;
        clip.top = top++;
        // The file name of an instrument or drummer region is built from its id, so a new id needs
        // a new name. An audio region keeps its file.
        if (lane->kind != DAWLaneKind::audio)
            clip.file =
                LibraryLayout::clipFileName(clip.id.text(), lane->kind == DAWLaneKind::drummer);
        // The region is added before its notes or drummer settings, because those edits refer to
        // it by id.
        edits.push_back(DAWEdit::addClip(clip));
        if (cut->notes && lane->kind == DAWLaneKind::instrument)
            edits.push_back(DAWEdit::setNotes(clip.id, *cut->notes));
        if (cut->drummer && lane->kind == DAWLaneKind::drummer)
            edits.push_back(DAWEdit::setDrummer(clip.id, DAWDrummerJSON(*cut->drummer)));
        ids.push_back(clip.id);
    }
    return edits;
}

// A trial run: the position has no bearing on whether anything can be restored, so quarter 0
// serves, and the edits and ids made here are thrown away.
bool DAWClipOperations::canPaste() const {
    std::vector<UUID> ids;
    return model_.session() &&
           (!DAWClipActions::pasteable(DAWModel::clipboard(), *model_.session()).empty() ||
            !restoreEdits(QuarterNotes{0}, ids).empty());
}

QFuture<void> DAWClipOperations::paste() {
    if (!model_.session()) return readyFuture();
    // Read once, so copied and restored regions land at the same point even while the session
    // plays.
    const QuarterNotes at = playhead();
    const auto copied = DAWClipActions::pasteable(DAWModel::clipboard(), *model_.session());
    auto [edits, ids] = DAWClipActions::paste(copied, newID, at);
    // Appends to the ids of the ordinary paste, so the selection below covers both kinds.
    auto restored = restoreEdits(at, ids);
    edits.insert(edits.end(), restored.begin(), restored.end());
    if (edits.empty()) return readyFuture();
    model_.setSelected({ids.begin(), ids.end()});
    return enqueueEdits(std::move(edits), "Paste");
}

QFuture<void> DAWClipOperations::addRegion(const DAWLane& lane, QuarterNotes at) {
    // Audio lanes get no region this way; the future is finished at once and the selection stays.
    if (!model_.session() || lane.kind == DAWLaneKind::audio) return readyFuture();
    DAWEdit edit = DAWNewLane::clipEdit(lane, *model_.session(), at);
    // The new region's id is inside the edit, so it must be read before the edit is moved into the
    // queue.
    if (const auto* added = std::get_if<DAWEdit::AddClip>(&edit.operation))
        model_.setSelected({added->clip.id});
    return enqueueEdits({std::move(edit)}, "Add Region");
}

QFuture<void> DAWClipOperations::commitDrag(const DAWClip& clip, const DAWClipFields& fields,
                                            DAWClipDrag::Kind kind) {
    // A field left unset means no change, so it is compared as the clip's own value. A region at
    // quarter 4 dragged away and back to 4 therefore queues nothing.
    const bool unchanged = fields.start.value_or(clip.start) == clip.start &&
                           fields.length.value_or(clip.length) == clip.length &&
                           fields.loops.value_or(clip.loops) == clip.loops &&
                           fields.lane.value_or(clip.lane) == clip.lane;
    if (unchanged) return readyFuture();
    const char* name = kind == DAWClipDrag::Kind::move   ? "Move Region"
                       : kind == DAWClipDrag::Kind::loop ? "Loop Region"
                                                         : "Trim Region";
    return enqueueEdits({DAWEdit::setClip(clip.id, fields)}, name);
}

// The longest the region can be, in quarter notes, before its audio runs out. Infinity means no
// known limit: the session, plan, audio event or waveform is missing, or the waveform gives no
// usable rate or length.
QuarterNotes DAWClipOperations::maxAudioLength(const DAWClip& clip) const {
    const QuarterNotes unlimited(std::numeric_limits<double>::infinity());
    if (!model_.session() || !model_.plan()) return unlimited;
    const DAWAudioEvent* first = nullptr;
    // A region can have several audio events in the plan; the earliest tells where in the file it
    // begins.
    for (const auto& event : model_.plan()->audio)
        if (event.clip == clip.id && (!first || event.at < first->at)) first = &event;
    if (!first) return unlimited;
    const auto wave = model_.waves().find(first->take);
    if (wave == model_.waves().end() || !(wave->second.rate > 0)) return unlimited;
    const double duration = static_cast<double>(wave->second.frames()) / wave->second.rate;
    if (!(duration > 0)) return unlimited;
    const double bpm = static_cast<double>(model_.session()->bpm.value());
    // The seconds left in the file, turned into quarters, less the clip's offset. A 10 second file
    // entered at 2 seconds leaves 8, which at 120 bpm is 16 quarters; an offset of 4 leaves 12.
    // The result never falls below a quarter of a quarter note.
    return QuarterNotes(
        std::max((duration - first->fileStart.value()) * bpm / 60 - clip.offset.value(), 0.25));
}

QFuture<void> DAWClipOperations::addLane(DAWLaneKind kind) {
    if (!model_.session()) return readyFuture();
    return enqueueLane(
        [kind](const DAWSession& session) {
            return DAWNewLane::edits(kind, session, UUID::random());
        },
        kind == DAWLaneKind::drummer ? "Add Drummer lane" : "Add Instrument lane");
}

QFuture<void> DAWClipOperations::enqueueLane(std::function<DAWEdit(const DAWSession&)> lane,
                                             std::string name) {
    // Made when its turn comes, after the lanes added before it: made now, two quick adds
    // would both go where the first one goes.
    return model_.editQueue().enqueue([this, lane = std::move(lane), name = std::move(name)] {
        // Asked again because the session may have gone while this waited its turn.
        if (!model_.session()) return readyFuture();
        return model_.editQueue().apply({lane(*model_.session())}, name);
    });
}

QFuture<void> DAWClipOperations::refreshSongTakes() {
    return songTakesRefreshed(model_);
}

// The result is a message to show, or none. None also covers a session that went away while the
// file was being read, when no lane is added.
QFuture<std::optional<std::string>> DAWClipOperations::bringIn(const Take& take) {
    auto promise = startedPromise<std::optional<std::string>>();
    runInBackground(
        model_.pool(), this, TaskPriority::userInitiated,
        [take, song = model_.song(), library = model_.library()] {
            return durationOf(take, song, library);
        },
        [this, promise, take](Outcome<std::optional<double>> outcome) {
            const auto finish = [promise](std::optional<std::string> message) {
                promise->addResult(std::move(message));
                promise->finish();
            };
            // Two layers: the outer is empty when the task gave no result, the inner when the
            // take's length couldn't be read.
            if (!outcome.value || !*outcome.value) {
                finish(take.title + ": its audio couldn't be read");
                return;
            }
            if (!model_.session()) {
                finish(std::nullopt);
                return;
            }
            const Seconds seconds(**outcome.value);
            // Finishes only once the lane edit is done, which lets importAudio() bring takes in
            // one after another.
            whenFinished(enqueueLane(
                             [take, seconds](const DAWSession& session) {
                                 return DAWNewLane::takeLaneEdit(take, session, UUID::random(),
                                                                 seconds);
                             },
                             "Bring in take"),
                         this, [finish] { finish(std::nullopt); });
        });
    return promise->future();
}

QFuture<std::vector<std::string>> DAWClipOperations::importAudio(
    std::vector<std::filesystem::path> files) {
    auto promise = startedPromise<std::vector<std::string>>();
    using Imported = std::pair<std::vector<Take>, std::vector<std::string>>;
    runInBackground(
        model_.pool(), this, TaskPriority::userInitiated,
        [files = std::move(files), song = model_.song(), library = model_.library()]() mutable {
            Imported imported;
            for (const auto& file : files) {
                // Access is started before the import opens the file.
                LibraryLocation::startAccessing(file);
                try {
                    // Each file has its own try, so one that fails adds a message and the rest are
                    // still imported.
                    imported.first.push_back(SongTakes(library).importAudio(
                        file, song, std::chrono::system_clock::now()));
                } catch (const std::exception& error) {
                    imported.second.push_back(file.filename().string() + ": " + error.what());
                }
            }
            return imported;
        },
        [this, promise](Outcome<Imported> outcome) {
            // Shared because the steps below run one after another, after this function has
            // returned, and all add to the same list. Import failures come first in it, then those
            // from bringing takes in.
            auto messages = std::make_shared<std::vector<std::string>>(
                outcome.value ? outcome.value->second : std::vector<std::string>{});
            auto takes = std::make_shared<std::vector<Take>>(outcome.value ? outcome.value->first
                                                                           : std::vector<Take>{});
            // Each take is brought in after the one before, each its own step.
            auto next = std::make_shared<std::function<void(std::size_t)>>();
            *next = [this, promise, messages, takes, next](std::size_t index) {
                // Past the last take: two takes are handled at indexes 0 and 1, and 2 ends the
                // chain. With none imported, index 0 ends it at once.
                if (index == takes->size()) {
                    // The song's takes are read again before the result is given. The stepping
                    // function holds a pointer to itself, so it is set to null at the end;
                    // otherwise it would never be freed.
                    whenFinished(refreshSongTakes(), this, [promise, messages, next] {
                        promise->addResult(*messages);
                        promise->finish();
                        *next = nullptr;
                    });
                    return;
                }
                whenFinished(bringIn((*takes)[index]), this,
                             [messages, next, index](const std::optional<std::string>& message) {
                                 if (message) messages->push_back(*message);
                                 (*next)(index + 1);
                             });
            };
            (*next)(0);
        });
    return promise->future();
}

// The context for a bounce's completions. With the application as owner they still run after the
// page has closed, so they must not use this object's members.
QObject* DAWClipOperations::bounceOwner() {
    if (AppModel* app = model_.application()) return app;
    return this;
}

QFuture<std::optional<DAWSession>> DAWClipOperations::bounce(
    const std::filesystem::path& destination, mode_t mode) {
    // Only one bounce at a time on a transport; a second call gets an empty result and leaves the
    // first running.
    if (!model_.session() || !model_.plan() || model_.transport().bouncing())
        return readyFuture(std::optional<DAWSession>());
    // This copy is what gets rendered and, on success, what the caller receives, so edits made
    // during the render don't make the two differ.
    const DAWSession session = *model_.session();
    const Seconds seconds = DAWBounce::length(model_.plan()->end, session.bpm);
    if (DAWBounce::isTooLong(seconds)) {
        model_.setNotice(std::string(DAWBounce::tooLongMessage));
        return readyFuture(std::optional<DAWSession>());
    }
    // Set before the render starts and lowered in its completion, on success, failure and
    // cancelling alike.
    model_.transport().setBouncing(true);
    model_.setNotice(std::string(DAWBounce::progressMessage));
    auto stop = std::make_shared<std::stop_source>();
    stop_ = stop;
    QObject* owner = bounceOwner();
    // Once the application quits nothing more can be filed: the render ends there.
    auto quitting = std::make_shared<QMetaObject::Connection>();
    // The connection's handle is shared with the completion, which disconnects it, so finished
    // bounces don't pile up on the quit signal.
    if (auto* application = QCoreApplication::instance())
        *quitting = connect(application, &QCoreApplication::aboutToQuit, owner,
                            [stop] { stop->request_stop(); });
    auto promise = startedPromise<std::optional<DAWSession>>();
    // The completion captures no `this`, only a guarded model pointer and copies, because the
    // owner may outlive this object.
    whenFinished(DAWBouncer::bounce({session, *model_.plan(), model_.song(), model_.library(),
                                     destination, seconds, mode},
                                    model_.playback().services(), stop->get_token(), owner),
                 owner,
                 [model = QPointer<DAWModel>(&model_), app = model_.application(), promise, session,
                  quitting](const std::exception_ptr& failure) {
                     disconnect(*quitting);
                     if (model) model->transport().setBouncing(false);
                     std::optional<DAWSession> rendered;
                     if (!failure) {
                         // The progress notice is left standing on success; the caller replaces it
                         // with its own.
                         rendered = session;
                     } else {
                         try {
                             // Rethrown only to sort it by type. Cancelled is caught first, so
                             // that it clears the notice and is not reported as an error.
                             std::rethrow_exception(failure);
                         } catch (const Cancelled&) {
                             // Asked for: nothing to tell.
                             if (model) model->setNotice(std::nullopt);
                         } catch (const std::exception& error) {
                             tell(model, app, "Couldn't bounce: " + std::string(error.what()));
                         }
                     }
                     promise->addResult(std::move(rendered));
                     promise->finish();
                 });
    return promise->future();
}

// Only asks. The bouncing flag stays up until the render notices and its completion runs, so a new
// bounce is refused until then.
void DAWClipOperations::cancelBounce() {
    if (stop_) stop_->request_stop();
}

// Renders into the work folder, files the result in the song's takes on the pool, then refreshes
// what is shown. The future gives the filed take, or none if any step before that fails.
QFuture<std::optional<Take>> DAWClipOperations::bounceToTake() {
    if (!hasSession()) {
        model_.setNotice("This session can't add takes right now.");
        return readyFuture(std::optional<Take>());
    }
    // The user's mix is theirs alone until it is filed in their library.
    const auto temporary = model_.workFolder() /
                           (std::string(WorkFolder::bouncePrefix) + UUID::random().text() + ".m4a");
    try {
        // The folder has to be there before the render creates its file in it.
        PrivateFolder::ensure(model_.workFolder());
    } catch (const std::exception& error) {
        model_.setNotice("Couldn't bounce: " + std::string(error.what()));
        return readyFuture(std::optional<Take>());
    }
    auto promise = startedPromise<std::optional<Take>>();
    const auto finish = [promise](std::optional<Take> take) {
        promise->addResult(std::move(take));
        promise->finish();
    };
    // Filed, and told of, whether or not the page is still there when the render ends.
    QObject* owner = bounceOwner();
    // Taken out of the model now because the completions may run after it has gone. The pool is
    // kept by address, so it must outlive the page.
    const QPointer<DAWModel> model(&model_);
    AppModel* app = model_.application();
    QThreadPool* pool = &model_.pool();
    whenFinished(bounce(temporary, 0600), owner,
                 [owner, model, app, pool, temporary, finish, song = model_.song(),
                  library = model_.library()](const std::optional<DAWSession>& rendered) {
                     // bounce() has already told the user of any failure, so nothing is said again
                     // here.
                     if (!rendered) return finish(std::nullopt);
                     runInBackground(
                         *pool, owner, TaskPriority::userInitiated,
                         [take = DAWBounce::take(temporary.filename().string(), *rendered),
                          temporary, song, library]() mutable {
                             // Filing moves the file first: a song that has gone fails here.
                             (void)library.readSongMeta(song);
                             // The take that comes back is the one used from here on, since its
                             // file name is the one in the takes folder.
                             Take filed = SongTakes(library).addTake(take, temporary, song);
                             // The render was made with mode 0600; once filed, the take gets the
                             // usual mode of its new place.
                             PrivateFolder::giveUsualModeWhereFiled(
                                 LibraryLayout::takesFolder(song), filed.file);
                             return filed;
                         },
                         [model, app, temporary, finish](Outcome<Take> filed) {
                             // The rendered file is removed if filing failed. The error code form
                             // of remove() doesn't throw over a file that is already gone.
                             if (filed.failed()) {
                                 std::error_code ignored;
                                 std::filesystem::remove(temporary, ignored);
                                 tell(model, app, "Couldn't bounce: " + messageOf(filed.error));
                                 return finish(std::nullopt);
                             }
                             // The library shows the new take, on this page or any other.
                             if (app) app->reload();
                             // With the page closed there is no notice or take list to update, so
                             // the take is handed over at once.
                             if (!model) return finish(*filed.value);
                             model->setNotice(DAWBounce::doneMessage(filed.value->title));
                             // The future finishes after the model's takes have been read again,
                             // so whoever waits on it sees the refreshed list.
                             whenFinished(songTakesRefreshed(*model), model.data(),
                                          [finish, take = *filed.value] { finish(take); });
                         });
                 });
    return promise->future();
}

// Gives false when the bounce was refused, cancelled or failed. The completion uses model_, so its
// context is this object and not the bounce's owner, although the render may be the application's.
QFuture<bool> DAWClipOperations::exportBounce(const std::filesystem::path& destination) {
    auto promise = startedPromise<bool>();
    whenFinished(bounce(destination), this,
                 [this, promise, destination](const std::optional<DAWSession>& rendered) {
                     if (rendered)
                         model_.setNotice("Exported “" + destination.filename().string() + "”.");
                     promise->addResult(rendered.has_value());
                     promise->finish();
                 });
    return promise->future();
}

}  // namespace cadrillo
