/*
 * Runs one follow of a take at a time and stores the chords and lyric timings it finds. follow
 * gathers the inputs into a shared Request and recognises chords in the background; recognised
 * listens for words, heard lines up chords taken from another take, and store writes the record
 * and the chord sheet. `task_` holds the Run that owns the work and `followJob_` is what observers
 * see. While a job is set no other follow starts, so a path that ends has to go through finish or
 * endSplit.
 */
#include "app/follow/TakeFollowing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <unordered_set>

#include "app/base/AppBundle.h"
#include "app/base/BackgroundTask.h"
#include "app/base/DispensableWork.h"
#include "app/base/WhenFinished.h"
#include "app/library/AppModel.h"
#include "app/library/LibraryModels.h"
#include "app/library/SongRefresh.h"
#include "app/takes/TakesModel.h"
#include "core/analysis/BeatFinder.h"
#include "core/analysis/NoteModelFrames.h"
#include "core/follow/BassOvertones.h"
#include "core/follow/ChordFollower.h"
#include "core/follow/FollowChordSheet.h"
#include "core/follow/FollowMerge.h"
#include "core/follow/FollowSheet.h"
#include "core/follow/LyricAligner.h"
#include "core/library/LibrarySnapshot.h"
#include "core/library/PrivateFolder.h"
#include "core/library/WorkFolder.h"
#include "core/model/BuiltInSection.h"
#include "core/model/FileNaming.h"
#include "core/model/LibraryLayout.h"
#include "platform/audio/SystemAudioFileOpener.h"
#include "platform/log/SystemLog.h"
#include "platform/ml/NoteFinder.h"
#include "platform/ml/NoteTranscriptionModel.h"
#include "platform/speech/WordListener.h"

namespace cadrillo {

namespace {

namespace fs = std::filesystem;

std::optional<Take> takeWithID(const SongNode& song, const UUID& id) {
    for (auto& take : song.takes())
        if (take.id == id) return std::move(take);
    return std::nullopt;
}

std::string trimmed(std::string_view text) {
    // isspace takes the values of an unsigned char; a byte of a UTF-8 letter could be negative as
    // a plain char.
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    auto first = std::find_if_not(text.begin(), text.end(), blank);
    auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    // For blank text such as " \n" the first search stops at the end and the second at the
    // beginning, so the test fails and the result is empty. For " a b " the range is "a b".
    return first < last ? std::string(first, last) : std::string();
}

std::vector<ChordSpan> recogniseWithNoteModel(const fs::path& chords,
                                              const std::optional<fs::path>& bass,
                                              const std::optional<fs::path>& slashBass,
                                              const std::vector<ChordCandidate>& candidates,
                                              const std::optional<BeatGrid>& hint,
                                              std::stop_token stop) {
    // `stop` is copied, not moved, because the slash bass below needs it again.
    auto [frames, bassFrames] = TakeFollowChords::chordFrames(chords, bass, candidates, stop);
    auto spans = ChordFollower::follow(frames, bassFrames, candidates, hint);
    // With no chord found there is nothing to give a bass note to, which saves loading the model
    // and transcribing a second time.
    if (!slashBass || spans.empty()) return spans;
    return ChordFollower::withHeldBass(std::move(spans),
                                       TakeFollowChords::bassFrames(*slashBass, stop));
}

// The recogniser's language model of the lyrics is written to the user's work folder while
// it loads.
std::vector<HeardWord> listenWithRecogniser(const fs::path& work, const fs::path& words,
                                            const std::vector<std::string>& lyricLines,
                                            const std::function<void()>& notice,
                                            std::stop_token stop) {
    PrivateFolder::ensure(work);
    // The random id gives each listen a file of its own, so two of them cannot write over each
    // other. The folder is made sure of first because the recogniser writes there.
    const fs::path model =
        work / (std::string(WorkFolder::lyricsModelPrefix) + UUID::random().text() +
                std::string(WorkFolder::lyricsModelSuffix));
    return WordListener::listen(words, lyricLines, notice, std::move(stop), SystemAudioFileOpener(),
                                model);
}

std::vector<ChordCandidate> candidatesFor(const ChordShapesDocument& shapes) {
    auto candidates = ChordCandidate::fromShapes(shapes);
    // Shapes that give no candidate fall back to the standard chords, so a song without shapes can
    // be followed too.
    return candidates.empty() ? ChordCandidate::standard() : candidates;
}

}  // namespace

// A running follow, or the split before it: cancelling asks its steps to stop.
struct TakeFollowing::Run {
    // A stop once requested cannot be taken back, so a restarted follow needs a new Run. The
    // shared pointer to it also serves as the identity that finish and endSplit compare.
    std::stop_source stop;
    bool cancelled() const { return stop.stop_requested(); }
};

// What one follow works from and what it found so far.
struct TakeFollowing::Request {
    std::shared_ptr<Run> run;
    // Empty when the song has no lyric lines or the stored name cannot be joined; recognised then
    // skips the listening.
    std::optional<fs::path> wordsAudio;
    fs::path chordsAudio;
    // Both bass files stay empty when the chords come from a chosen chords take.
    std::optional<fs::path> bassAudio;
    std::optional<fs::path> slashBassAudio;
    std::string lyrics;
    ChordShapesDocument shapes;
    std::optional<BeatGrid> hint;
    // When set, `spans` holds times of that take until heard has moved them to the followed one.
    std::optional<Take> chordsTake;
    Take take;
    FollowSources::Sources sources;
    // A copy, because a reload during the follow can replace the snapshot the song came from.
    SongNode song;
    bool hasLyrics = false;

    std::vector<ChordSpan> spans;
    std::vector<LyricLineTiming> timings;
    // Tells a failed listen from one that heard no singing, as `timings` is empty after both.
    bool listeningFailed = false;
};

TakeFollowing::TakeFollowing(LibraryModels& models, TakesModel& takes)
    : QObject(&takes),
      model_(models.model),
      records_(models.records),
      texts_(models.texts),
      libraryTakes_(models.takes),
      takes_(takes) {
    steps.recognise = recogniseWithNoteModel;
    // The work folder is copied into the function here, so the background thread does not reach
    // into the model for it.
    steps.listen = [work = model_.services().workFolder](
                       const fs::path& words, const std::vector<std::string>& lyricLines,
                       const std::function<void()>& notice, std::stop_token stop) {
        return listenWithRecogniser(work, words, lyricLines, notice, std::move(stop));
    };
    steps.measureOffset = &TakeFollowChords::measureOffset;
    inputs_ = std::make_unique<TakeFollowInputs>(model_, records_, texts_);
    // TakeAutoFollow's constructor just stores its references, so it can be given this object
    // before its own construction ends.
    auto_ = std::make_unique<TakeAutoFollow>(model_, takes_, *this);
    connect(&takes, &TakesModel::closing, this, &TakeFollowing::cancelFollow);
    connect(&takes, &TakesModel::currentTakeMade, this, &TakeFollowing::followNewCurrent);
}

TakeFollowing::~TakeFollowing() {
    // The background steps share ownership of the Request and may run on after this object is
    // gone; the stop asks them to end early.
    if (task_) task_->stop.request_stop();
}

TakeFollowing& TakeFollowing::of(const TakesModel& takes) {
    // The constructor makes the object a child of its TakesModel, and that is how it is found
    // again. A TakeFollowing must have been built for `takes` before this is called.
    auto* following = takes.findChild<TakeFollowing*>(QString(), Qt::FindDirectChildrenOnly);
    Q_ASSERT(following);
    return *following;
}

void TakeFollowing::setFollowJob(std::optional<FollowJob> job) {
    if (job == followJob_) return;
    followJob_ = std::move(job);
    emit followJobChanged();
}

void TakeFollowing::setStage(std::string_view stage) {
    // Without a job there is no stage to show, so a notice that arrives after the follow has ended
    // is dropped.
    if (!followJob_ || followJob_->stage == stage) return;
    followJob_->stage = std::string(stage);
    emit followJobChanged();
}

void TakeFollowing::setFollowMessage(std::optional<FollowMessage> message) {
    if (message == followMessage_) return;
    followMessage_ = std::move(message);
    emit followMessageChanged();
}

void TakeFollowing::cancelFollow() {
    // This is a request and no more. The job stays set until the running step returns and its
    // completion calls finish, so a caller that wants to start another follow has to wait, as
    // waitThenFollow does.
    if (task_) task_->stop.request_stop();
}

std::optional<Take> TakeFollowing::takeInSnapshot(const UUID& songID, const UUID& takeID,
                                                  const SongNode** song) const {
    const SongNode* found = model_.snapshot().song(songID);
    // Set even when the take is not found, and null when the song is gone. It points into the
    // snapshot, so it must not be kept across a reload.
    if (song) *song = found;
    if (!found) return std::nullopt;
    return takeWithID(*found, takeID);
}

// ---- Starting, restarting and stopping ----

void TakeFollowing::follow(const Take& take, const SongNode& song, bool splitFirst) {
    // A call during a job is dropped, not queued.
    if (followJob_) return;
    // Without a splitter that is set and available, the take is followed unsplit.
    if (splitFirst && TakeFollowChords::shouldSplitFirst(take, song) && splitter.available &&
        splitter.available()) {
        splitThenFollow(take, song);
        return;
    }
    // The order matters: pending edits go to the files, then the cached copy is dropped, then the
    // texts are read. Otherwise the follow could line words up with lyrics from before the last
    // edit.
    texts_.flushPendingSaves();
    inputs_->forget(song.meta.id);
    TakeFollowInputs::Inputs inputs = inputs_->followInputs(song);

    auto request = std::make_shared<Request>();
    request->hasLyrics = !LyricAligner::lyricLines(inputs.lyrics).empty();
    const auto songTakes = song.takes();
    request->sources = FollowSources::takes(take, songTakes);
    request->chordsTake = FollowSources::chordsTake(take.id, songTakes, song.meta.chordsTakeID);
    const fs::path folder = song.takesFolder();
    // A chosen chords take comes before the source found for the followed take.
    const Take& chordsFrom = request->chordsTake ? *request->chordsTake : request->sources.chords;
    const auto chordsAudio = FileNaming::joinStoredName(folder, chordsFrom.file);
    // Cleared before the first check that can fail, so a message seen afterwards belongs to this
    // follow.
    setFollowMessage(std::nullopt);
    if (!chordsAudio) {
        // A stored name that is no plain file name is never read.
        setFollowMessage(FollowMessage{
            song.meta.id, QString::fromStdString(NoteFinder::Unreadable(chordsFrom.file).what())});
        return;
    }
    request->chordsAudio = *chordsAudio;
    if (request->hasLyrics)
        request->wordsAudio = FileNaming::joinStoredName(folder, request->sources.words.file);
    // The bass sources were found for the followed take, so they are left out when the chords are
    // heard in another recording.
    if (!request->chordsTake && request->sources.bass)
        request->bassAudio = FileNaming::joinStoredName(folder, request->sources.bass->file);
    if (!request->chordsTake && request->sources.slashBass)
        request->slashBassAudio =
            FileNaming::joinStoredName(folder, request->sources.slashBass->file);
    // The beat hint comes from the take the chords are heard in. If that is a stem, its whole take
    // gives the grid: a chords take with `stemOf` W uses W's grid, or its own when W is no longer
    // in the song.
    Take hintTake = request->chordsTake ? *request->chordsTake : take;
    if (hintTake.stemOf)
        if (auto whole = takeWithID(song, *hintTake.stemOf)) hintTake = *whole;
    request->hint = BeatGrid::forTake(hintTake);
    request->lyrics = std::move(inputs.lyrics);
    request->shapes = std::move(inputs.shapes);
    request->take = take;
    request->song = song;
    request->run = std::make_shared<Run>();
    // Set before the job is announced, so that a slot which cancels on followJobChanged finds a
    // run to stop.
    task_ = request->run;
    setFollowJob(FollowJob{song.meta.id, take.id, take.title, std::string(listeningStage)});

    // A copy of the step goes to the background, so the worker does not read a member of this
    // object.
    auto recognise = steps.recognise;
    runInBackground(
        model_.pool(), this, TaskPriority::userInitiated,
        [recognise, request, candidates = candidatesFor(request->shapes),
         stop = request->run->stop.get_token()] {
            // Heard chords are written only once the follow ends: a quit calls it off.
            const DispensableWork::Hold hold(request->run->stop);
            return recognise(request->chordsAudio, request->bassAudio, request->slashBassAudio,
                             candidates, request->hint, stop);
        },
        [this, request](Outcome<std::vector<ChordSpan>> outcome) {
            // Looked at before the outcome, so chords that arrive after a cancel are thrown away.
            if (request->run->cancelled()) return finish(request->run);
            if (outcome.failed()) {
                try {
                    // Rethrown to sort the failures: a cancel ends without a word, a standard
                    // exception shows its text, and other types end the follow without a message.
                    std::rethrow_exception(outcome.error);
                } catch (const Cancelled&) {
                } catch (const std::exception& error) {
                    setFollowMessage(
                        FollowMessage{request->song.meta.id, QString::fromUtf8(error.what())});
                } catch (...) {
                }
                return finish(request->run);
            }
            recognised(request, std::move(*outcome.value));
        });
}

void TakeFollowing::recognised(std::shared_ptr<Request> request, std::vector<ChordSpan> spans) {
    request->spans = std::move(spans);
    // With no words to listen for, the follow goes on with empty timings.
    if (!request->wordsAudio) return heard(request);
    auto listen = steps.listen;
    // The notice is called from within the listening, while the stage is a member that emits a
    // signal, so the change is posted and not made in place.
    const auto notice = [this, answer = MainThreadAnswer(this)] {
        answer.post([this] { noteSpeechModelDownload(); });
    };
    // Listening and lining the lyrics up both run off the main thread.
    runInBackground(
        model_.pool(), this, TaskPriority::userInitiated,
        [listen, request, notice, stop = request->run->stop.get_token()] {
            const DispensableWork::Hold hold(request->run->stop);
            const auto heard = listen(*request->wordsAudio,
                                      LyricAligner::lyricLines(request->lyrics), notice, stop);
            return LyricAligner::align(request->lyrics, heard);
        },
        [this, request](Outcome<std::vector<LyricLineTiming>> outcome) {
            if (request->run->cancelled()) return finish(request->run);
            if (outcome.failed()) {
                try {
                    std::rethrow_exception(outcome.error);
                } catch (const Cancelled&) {
                    // A cancel ends the follow here; other failures go on below.
                    return finish(request->run);
                } catch (...) {
                    // Failing to hear words does not cost the user the chords: the follow goes on
                    // to heard, and store tells what is missing.
                    request->listeningFailed = true;
                }
            } else {
                request->timings = std::move(*outcome.value);
            }
            heard(request);
        });
}

void TakeFollowing::heard(std::shared_ptr<Request> request) {
    if (request->run->cancelled()) return finish(request->run);
    // Chords heard in the take's own audio already have its times and need no lining up.
    if (!request->chordsTake) return store(request);
    whenFinished(lineUpChords(request->spans, *request->chordsTake, request->take,
                              request->sources.chords, request->song),
                 this, [this, request](std::vector<ChordSpan> spans) {
                     request->spans = std::move(spans);
                     // The cancel may have come while the recordings were being compared, and
                     // nothing may be stored after it.
                     if (request->run->cancelled()) return finish(request->run);
                     store(request);
                 });
}

void TakeFollowing::store(std::shared_ptr<Request> request) {
    const UUID songID = request->song.meta.id;
    // Looked up again because the take may have been deleted or changed during the follow. The
    // timelines it has now are the ones merged with.
    const auto found = takeInSnapshot(songID, request->take.id);
    if (!found) return finish(request->run);
    libraryTakes_.updateTake(
        found->id, songID,
        [request, found = *found](Take& record) {
            TakeFollowChords::mergeFollowed(record, request->spans, found, request->hasLyrics,
                                            request->timings);
        },
        [this, request, songID] {
            const SongNode* song = nullptr;
            // `found` still has the timelines from before the update, so the sheet is made from a
            // fresh look at the snapshot.
            if (const auto updated = takeInSnapshot(songID, request->take.id, &song)) {
                const auto sheet =
                    texts_.readText(LibraryLayout::chordsFileName, PackageRef::song(songID));
                // The sheet is filled in only when it can be read and holds nothing but blanks,
                // such as "\n". One with text of its own is left alone.
                if (sheet && trimmed(*sheet).empty()) inputs_->saveFollowedChords(*updated, *song);
            }
            if (request->hasLyrics) {
                // The chords are handled by now, so these messages speak of the words alone. The
                // failure is tested first because it leaves the timings empty as well and would
                // otherwise be reported as silence.
                if (request->listeningFailed) {
                    setFollowMessage(FollowMessage{
                        songID, QStringLiteral("Couldn't listen for words on this device") +
                                    QString::fromUtf8(onlyChordsEnding.data(),
                                                      static_cast<int>(onlyChordsEnding.size()))});
                } else if (request->timings.empty()) {
                    setFollowMessage(FollowMessage{
                        songID, QStringLiteral("No singing was heard in “") +
                                    QString::fromStdString(request->take.title) +
                                    QStringLiteral("”") +
                                    QString::fromUtf8(onlyChordsEnding.data(),
                                                      static_cast<int>(onlyChordsEnding.size()))});
                }
            }
            finish(request->run);
        });
}

void TakeFollowing::finish(const std::shared_ptr<Run>& run) {
    // The job may be ended only by the run that owns it. A run that reports late would otherwise
    // clear the job of the one that came after it.
    if (task_ != run) return;
    task_.reset();
    setFollowJob(std::nullopt);
}

void TakeFollowing::clearFollowed(const Take& take, const SongNode& song) {
    // Without this mark the next automatic pass would take the cleared take for one never followed
    // and bring the timelines back.
    auto_->markTried(take.id);
    libraryTakes_.updateTake(take.id, song.meta.id, TakeFollowChords::clearFollowedTimelines);
}

void TakeFollowing::noteSpeechModelDownload() {
    setStage(downloadingStage);
}

void TakeFollowing::setFollow(bool on, const SongNode& song) {
    const UUID songID = song.meta.id;
    records_.changeSong(songID, [on](SongMeta& meta) { meta.follow = on; });
    // Has to come before the lookup below, which takes the current take from the refreshed
    // snapshot.
    SongRefresh(model_).refreshAndReload(songID);
    if (!on) {
        // Switching off stops a follow of this song; a job of another song goes on.
        if (followJob_ && followJob_->songID == songID) cancelFollow();
        return;
    }
    const SongNode* fresh = model_.snapshot().song(songID);
    const auto current = fresh ? fresh->currentTake() : std::nullopt;
    if (!current) {
        setFollowMessage(FollowMessage{
            songID,
            QString::fromUtf8(pickTakeMessage.data(), static_cast<int>(pickTakeMessage.size()))});
        return;
    }
    // A job of this song is kept as it is. One of another song is asked to stop, and
    // waitThenFollow starts the new follow once it has ended.
    if (followJob_ && followJob_->songID == songID) return;
    cancelFollow();
    waitThenFollow(songID, current->id);
}

void TakeFollowing::startFollow(const std::optional<Take>& chordsTake, const SongNode& song) {
    const UUID songID = song.meta.id;
    // Read before the record changes, because `song` may go with its snapshot in the refresh.
    const bool following = song.meta.followIsOn() && song.currentTake();
    const std::optional<UUID> chordsID =
        chordsTake ? std::optional<UUID>(chordsTake->id) : std::nullopt;
    records_.changeSong(songID, [&](SongMeta& meta) { meta.chordsTakeID = chordsID; });
    // The follow reads the chords take from the record as stored.
    SongRefresh(model_).refreshAndReload(songID);
    if (!following) return;
    // The running follow was started with the earlier choice of chords take, so it is called off
    // and begun again.
    if (followJob_ && followJob_->songID == songID) cancelFollow();
    // No id is given, so the take followed is the one that is current when the wait ends.
    waitThenFollow(songID, std::nullopt);
}

// Follows the song's take (its current take without an id) once no follow runs.
void TakeFollowing::waitThenFollow(UUID songID, std::optional<UUID> takeID) {
    // Looks again after `waitPoll` for as long as a job is set. The timer carries ids, not
    // pointers, since the snapshot can be replaced between two looks.
    if (followJob_) {
        model_.clock()->singleShot(waitPoll, this,
                                   [this, songID, takeID] { waitThenFollow(songID, takeID); });
        return;
    }
    const SongNode* song = model_.snapshot().song(songID);
    // Checked after the wait, in which the song may have been removed or its following switched
    // off.
    if (!song || !song->meta.followIsOn()) return;
    const auto take = takeID ? takeWithID(*song, *takeID) : song->currentTake();
    if (take) follow(*take, *song, true);
}

void TakeFollowing::followNewCurrent(const Take& take, const UUID& songID, bool wasFollowing) {
    // A new take that brings a timeline along needs no follow, and one made during a job is passed
    // over, not queued.
    if (!wasFollowing || take.chordTimeline || take.lyricTimeline || followJob_) return;
    if (const SongNode* song = model_.snapshot().song(songID)) follow(take, *song, true);
}

// ---- Splitting first ----

void TakeFollowing::splitThenFollow(const Take& take, const SongNode& song) {
    setFollowMessage(std::nullopt);
    // The wait and the split count as a follow job, so follow turns other calls away until
    // endSplit clears it.
    setFollowJob(FollowJob{song.meta.id, take.id, take.title, std::string(splittingStage)});
    auto run = std::make_shared<Run>();
    task_ = run;
    waitForSplitter(run, take, song, false);
}

// Before the split: waits for another take's split to end, then starts this one. During
// it: passes a cancel on and waits for the split to end.
void TakeFollowing::waitForSplitter(std::shared_ptr<Run> run, Take take, SongNode song,
                                    bool started) {
    const bool running = splitter.running && splitter.running();
    if (running) {
        // A cancel reaches the splitter only when the split is this run's own; `started` is false
        // while another take's split is being waited for.
        if (started && run->cancelled() && splitter.cancel) splitter.cancel();
        model_.clock()->singleShot(splitPoll, this, [this, run, take, song, started] {
            waitForSplitter(run, take, song, started);
        });
        return;
    }
    if (!started && splitter.start) {
        // Clears what an earlier split left, so the error endSplit reads belongs to this one.
        if (splitter.clearError) splitter.clearError();
        splitter.start(take, song);
        // Goes one call deep at most, since `started` is now true: either the split runs and a
        // timer is set, or it is over already and endSplit follows at once.
        return waitForSplitter(run, take, song, true);
    }
    endSplit(run, take.id, song.meta.id);
}

void TakeFollowing::endSplit(std::shared_ptr<Run> run, UUID takeID, UUID songID) {
    const auto failure = splitter.takeError ? splitter.takeError() : std::nullopt;
    // The job has to be cleared before the call to follow below, which does nothing while one is
    // set. It is cleared for a cancelled run too.
    if (task_ == run) {
        task_.reset();
        setFollowJob(std::nullopt);
    }
    if (run->cancelled()) return;
    const SongNode* song = nullptr;
    // The split may have added stems, and the copies taken before it do not know of them.
    const auto take = takeInSnapshot(songID, takeID, &song);
    if (!take) return;
    const bool noStems = TakeFollowChords::shouldSplitFirst(*take, *song);
    // Passes false so that a split that gave no stems is not tried again and again.
    follow(*take, *song, false);
    // Comes after follow, which clears the message when it starts. The failure is shown only if
    // the take has no stems to follow.
    if (noStems && failure)
        setFollowMessage(FollowMessage{
            songID, *failure + QString::fromUtf8(wholeTakeEnding.data(),
                                                 static_cast<int>(wholeTakeEnding.size()))});
}

// ---- Chords of another take ----

QFuture<std::vector<ChordSpan>> TakeFollowing::lineUpChords(const std::vector<ChordSpan>& spans,
                                                            const Take& chordsTake,
                                                            const Take& take,
                                                            const Take& chordsSource,
                                                            const SongNode& song) {
    setStage(liningUpStage);
    auto promise = startedPromise<std::vector<ChordSpan>>();
    const fs::path folder = song.takesFolder();
    const auto first = FileNaming::joinStoredName(folder, chordsTake.file);
    // Measured against the file that gives the followed take's chords, which can be a stem and not
    // the take itself.
    const auto second = FileNaming::joinStoredName(folder, chordsSource.file);
    auto measure = steps.measureOffset;
    runInBackground(
        model_.pool(), this, TaskPriority::userInitiated,
        [measure, first, second]() -> std::optional<TakeAlign::Alignment> {
            const DispensableWork::Hold hold;
            // A name that cannot be joined gives no measurement, and the beats are used instead.
            if (!first || !second) return std::nullopt;
            return measure(*first, *second);
        },
        [this, promise, spans, chordsTake, take,
         song](Outcome<std::optional<TakeAlign::Alignment>> outcome) {
            std::optional<TakeAlign::Alignment> found;
            // A failed measurement is treated like a missing one, so it does not end the follow.
            if (!outcome.failed() && outcome.value) found = *outcome.value;
            if (found && found->score >= TakeFollowChords::offsetScoreTrusted) {
                promise->addResult(FollowSources::shifted(spans, found->offset));
                promise->finish();
                return;
            }
            // A score below the mark, or not a number: beat by beat.
            whenFinished(takes_.beats().findBeats(chordsTake, song, false, true), this,
                         [this, promise, spans, take, song](std::optional<BeatMap> source) {
                             // The second search starts when the first has ended, because the
                             // mapping needs the beats of both takes. Either may be empty and is
                             // passed on as such.
                             whenFinished(takes_.beats().findBeats(take, song, false, true), this,
                                          [promise, spans, source](std::optional<BeatMap> target) {
                                              promise->addResult(
                                                  FollowSources::mapped(spans, source, target));
                                              promise->finish();
                                          });
                         });
        });
    return promise->future();
}

// ---- Note frames ----

QFuture<NoteFrames> TakeFollowing::noteFrames(const Take& take, const SongNode& song,
                                              const ChordShapesDocument& shapes) {
    // Works beside the follow: it sets no job or task, so it can run during one and cancelFollow
    // does not reach it.
    auto promise = startedPromise<NoteFrames>();
    const auto sources = FollowSources::takes(take, song.takes());
    const fs::path folder = song.takesFolder();
    const auto chords = FileNaming::joinStoredName(folder, sources.chords.file);
    std::optional<fs::path> bass;
    if (sources.bass) bass = FileNaming::joinStoredName(folder, sources.bass->file);
    // Shared, so that it lives as long as the worker that uses its token.
    auto stop = std::make_shared<std::stop_source>();
    runInBackground(
        model_.pool(), this, TaskPriority::userInitiated,
        [chords, bass, candidates = candidatesFor(shapes), stop, name = sources.chords.file] {
            const DispensableWork::Hold hold(*stop);
            // Thrown inside the worker so that a bad name reaches the caller through the future,
            // like the other failures.
            if (!chords) throw NoteFinder::Unreadable(name);
            auto [frames, bassFrames] =
                TakeFollowChords::chordFrames(*chords, bass, candidates, stop->get_token());
            // Without bass frames there are no overtones to take out, and the chord frames are
            // returned as heard.
            return bassFrames ? removingBassOvertones(frames, *bassFrames) : frames;
        },
        [promise](Outcome<NoteFrames> outcome) {
            if (outcome.failed()) {
                // The failure is kept in the future and thrown again when the caller asks for the
                // result.
                promise->setException(outcome.error);
            } else {
                promise->addResult(std::move(*outcome.value));
            }
            promise->finish();
        });
    return promise->future();
}

}  // namespace cadrillo
