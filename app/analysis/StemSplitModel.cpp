/*
 * Runs one stem split at a time. start() records the job and its folder, separates the audio on
 * the pool and hands the result to a second callback, which saves the stems as takes and calls
 * finish(). Once they are saved, saved() may search the take's beats again. The job, its stop
 * source and its folder are set in start() and cleared in finish(), so the job alone tells whether
 * a split runs.
 */
#include "app/analysis/StemSplitModel.h"

#include <QTimer>

#include <algorithm>
#include <system_error>

#include "app/base/AppBundle.h"
#include "app/base/BackgroundTask.h"
#include "app/library/AppModel.h"
#include "app/library/LibraryTakes.h"
#include "app/takes/TakesModel.h"
#include "core/library/PrivateFolder.h"
#include "core/library/SongNode.h"
#include "core/library/WorkFolder.h"
#include "core/model/FileNaming.h"
#include "platform/audio/SystemAudioFileOpener.h"
#include "platform/ml/StemModel.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

using Written = std::vector<std::pair<StemPart, fs::path>>;

bool separable(StemPart part) {
    return std::ranges::find(StemSplitModel::separableParts, part) !=
           StemSplitModel::separableParts.end();
}

}  // namespace

std::unique_ptr<StemModelRunner> StemSplitModel::loadBundledModel() {
    return StemModel::load(AppBundle::expectedResourcesFolder());
}

std::vector<StemGroup> StemSplitModel::splitGroups(const std::set<StemPart>& ticked) {
    std::set<StemPart> chosen;
    std::ranges::copy_if(ticked, std::inserter(chosen, chosen.end()), separable);
    auto groups = StemGroup::groups(chosen);
    // The parts are filtered a second time because a group's sources come from the grouping, not
    // from the ticked set, and could name a part the separator does not make.
    for (auto& group : groups)
        std::erase_if(group.sources, [](StemPart part) { return !separable(part); });
    return groups;
}

StemSplitModel::StemSplitModel(AppModel& model, QObject* parent) : QObject(parent), model_(model) {}

StemSplitModel::~StemSplitModel() {
    // Work on the pool calls back into this model when it ends.
    if (task_) task_->request_stop();
    // The stop is requested first so that this wait need not last for the rest of the split.
    model_.pool().waitForDone();
}

void StemSplitModel::setErrorMessage(std::optional<QString> message) {
    if (message == errorMessage_) return;
    errorMessage_ = std::move(message);
    emit errorMessageChanged();
}

void StemSplitModel::setJob(std::optional<Job> job) {
    if (job == job_) return;
    job_ = std::move(job);
    emit jobChanged();
}

void StemSplitModel::start(const Take& take, const SongNode& song,
                           const std::set<StemPart>& ticked) {
    const auto groups = splitGroups(ticked);
    if (job_ || groups.empty() || take.stemOf) return;
    const auto source = FileNaming::joinStoredName(song.takesFolder(), take.file);
    const fs::path work = model_.services().workFolder;
    // The random name gives each split its own folder, so finish() can delete the whole folder
    // without touching another split's files.
    const fs::path folder =
        work / (std::string(WorkFolder::stemSplitPrefix) + UUID::random().text());
    folder_ = folder;
    setJob(Job{song.meta.id, take.id, take.title, 0});
    task_.emplace();
    // Progress reports carry this number, which lets reportProgress() tell this split's reports
    // from those of an earlier one.
    const std::int64_t generation = ++generation_;
    const std::stop_token stop = task_->get_token();
    // The loader is copied here so that the background work does not read the member while it may
    // be set again.
    auto load = loadModel;
    auto progress = [this, generation, answer = MainThreadAnswer(this)](double value) {
        answer.post([this, generation, value] { reportProgress(generation, value); });
    };
    runInBackground(
        model_.pool(), this, TaskPriority::userInitiated,
        [source, name = take.file, groups, work, folder, progress, load, stop]() -> Written {
            // A stored name that is no plain file name is never read.
            if (!source) throw StemSeparator::Unreadable(name);
            // Made for this split alone: readable by its owner only.
            PrivateFolder::ensure(work);
            PrivateFolder::makeNew(folder);
            const SystemAudioFileOpener opener;
            return StemSeparator::separate(*source, groups, folder, progress, load, opener, stop);
        },
        [this, take, songID = song.meta.id, stop](Outcome<Written> outcome) {
            // A stop wins over the outcome: even a split that got to its end saves no stems once a
            // stop was requested.
            if (stop.stop_requested()) return finish();
            if (outcome.failed()) {
                try {
                    // Rethrowing gives the error its type back: a cancelled split ends quietly,
                    // and the text of other standard exceptions becomes the error message.
                    std::rethrow_exception(outcome.error);
                } catch (const Cancelled&) {
                } catch (const std::exception& error) {
                    setErrorMessage(QString::fromStdString(error.what()));
                }
                return finish();
            }
            std::vector<SongStems::StemFile> files;
            for (const auto& [part, file] : *outcome.value)
                files.push_back({part, file});
            // The files still lie in the split's folder here. finish() deletes that folder, so it
            // has to come after this call.
            LibraryTakes(model_).saveStems(take, songID, files,
                                           [this, take, songID] { saved(take, songID); });
            finish();
        });
}

void StemSplitModel::saved(const Take& take, UUID songID) {
    // A take that already has both a tempo and a downbeat offset keeps its beats; with just one of
    // them the search still runs.
    if (take.bpm && take.downbeatOffset) return;
    if (!takes) return;
    const SongNode* song = model_.snapshot().song(songID);
    if (!song) return;
    // The zero timer starts the search from the event loop, after the saving call has returned.
    // The song is copied because the snapshot it points into may have changed by then.
    QTimer::singleShot(0, takes.data(), [weak = takes, take, found = *song] {
        if (!weak) return;
        if (take.beats && take.beats->origin == BeatMap::Origin::drums)
            weak->beats().findBeats(take, found, false, true);
        else
            weak->beats().findBeatsWithDrumsStem(take, found);
    });
}

void StemSplitModel::reportProgress(std::int64_t generation, double value) {
    // A report is posted and can arrive late: one from split 1 that lands while split 2 runs has
    // generation 1 against 2 and is dropped, as is one that comes after finish().
    if (generation != generation_ || !job_) return;
    Job moved = *job_;
    moved.progress = value;
    setJob(std::move(moved));
}

void StemSplitModel::finish() {
    if (folder_) {
        // A folder that can't be deleted must not keep the job alive, so the error is ignored and
        // the state is cleared all the same.
        std::error_code ignored;
        fs::remove_all(*folder_, ignored);
    }
    folder_.reset();
    setJob(std::nullopt);
    task_.reset();
}

}  // namespace cadrillo
