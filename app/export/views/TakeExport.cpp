/*
 * Writes the takes of a request to audio files as a chain of background tasks, one song each.
 * export_ creates a Run with its own folder and a copy of the request; writeSong sends a song to
 * the pool, and its answer goes to finishSong, which starts the next song or publishes the files.
 * Tasks hold the Run by shared pointer, so it can outlive the TakeExport and still finish.
 * current_ marks the run allowed to change what the export shows. moveFiles then takes the
 * published files out of the temporary folder.
 */
#include "app/export/views/TakeExport.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <cctype>
#include <cstdio>
#include <exception>
#include <string>
#include <system_error>

#include "app/base/BackgroundTask.h"
#include "app/library/AppModel.h"
#include "core/library/CoordinatedFile.h"
#include "core/model/FileNaming.h"

namespace cadrillo {

namespace fs = std::filesystem;

// What a chain of tasks needs to go on by itself. One task of a run is in flight at a time, so
// there is no lock: the task adds to `written`, and `index` is stepped only in its answer.
struct TakeExport::Run {
    ExportRequest request;
    fs::path folder;
    std::size_t index = 0;
    std::vector<fs::path> written;
    // What the next song is written with; kept for a run whose export is gone.
    AudioExporter::Format format{};
    bool withLayers = true;
    // A plain pointer, used for the pool even after the owner is gone, so the model must outlive
    // every run.
    AppModel* model = nullptr;
    // Null once the export is destroyed; each use checks it first.
    QPointer<TakeExport> owner;
};

TakeExport::TakeExport(ExportRequest request, AppModel& model, QObject* parent)
    : QObject(parent), request_(std::move(request)), model_(model) {}

TakeExport::~TakeExport() = default;

// Setting the same value emits nothing, so a control that writes back what changed() told it
// starts no loop. setWithLayers keeps the same rule.
void TakeExport::setFormat(AudioExporter::Format format) {
    if (format_ == format) return;
    format_ = format;
    emit changed();
}

void TakeExport::setWithLayers(bool on) {
    if (withLayers_ == on) return;
    withLayers_ = on;
    emit changed();
}

bool TakeExport::hasLayers() const {
    for (const auto& [song, take] : request_.songs)
        if (!take.layers.empty()) return true;
    return false;
}

AudioExporter::Tags TakeExport::tags(const SongNode& song, const Take& take,
                                     std::size_t index) const {
    AudioExporter::Tags tags;
    tags.title = song.title();
    const auto current = song.currentTake();
    // A take that isn't the song's current one is named in the title, so "Dawn" becomes "Dawn
    // (Take 2)". Numbered requests keep the plain title.
    if ((!current || current->id != take.id) && !request_.numbered)
        tags.title += " (" + take.title + ")";
    const LibrarySnapshot& snapshot = model_.snapshot();
    // A song outside any project gets no artist. The album is the album's title, or else the
    // project's, or else empty.
    if (const auto location = snapshot.location(song.id())) {
        if (location->project) tags.artist = location->project->title();
        tags.album = location->album     ? location->album->title()
                     : location->project ? location->project->title()
                                         : std::string();
    }
    // Counted from 1: index 0 of 12 songs gives track 1 of 12.
    if (request_.numbered)
        tags.track =
            std::pair{static_cast<int>(index) + 1, static_cast<int>(request_.songs.size())};
    tags.artURL = snapshot.artURLForSong(song.id());
    return tags;
}

std::string TakeExport::progressText() const {
    if (!progress_) return {};
    if (request_.songs.size() < 2) return "Exporting…";
    // `done` is the index of the song being written, so 2 of a total of 5 reads "Exporting 3 of
    // 5…".
    return "Exporting " + std::to_string(progress_->done + 1) + " of " +
           std::to_string(progress_->total) + "…";
}

void TakeExport::export_() {
    // progress_ is set exactly while the current run works, so a second call during it does
    // nothing.
    if (progress_) return;
    errorText_.reset();
    auto run = std::make_shared<Run>();
    try {
        run->folder = AudioExporter::temporaryFolder(model_.services().workFolder);
    } catch (const std::exception& error) {
        errorText_ = std::string("Export didn't work: ") + error.what();
        progress_.reset();
        emit changed();
        return;
    }
    run->request = request_;
    run->model = &model_;
    run->owner = this;
    // Set before writeSong, which sets progress_ only for the run it finds here. files_ isn't
    // touched: the last list stands until finishSong replaces it.
    current_ = run;
    writeSong(run);
}

// Static, because the chain goes on when there is no TakeExport left to call it on.
void TakeExport::writeSong(std::shared_ptr<Run> run) {
    const auto& [song, take] = run->request.songs[run->index];
    if (TakeExport* owner = run->owner) {
        run->format = owner->format_;
        run->withLayers = owner->withLayers_;
        if (owner->current_ == run) {
            owner->progress_ =
                Progress{static_cast<int>(run->index), static_cast<int>(run->request.songs.size())};
            emit owner->changed();
        }
    }
    // Built before the task starts and moved into it, so the background work has a mix of its own.
    TakeMix mix{TakeMix::sourcesFor(take, song, run->withLayers)};
    // Tags come from the snapshot of the moment; a run whose export is gone has no reader
    // for them, but still names its files.
    AudioExporter::Tags tags;
    if (TakeExport* owner = run->owner)
        tags = owner->tags(song, take, run->index);
    else {
        tags.title = song.title();
        if (run->request.numbered)
            tags.track = std::pair{static_cast<int>(run->index) + 1,
                                   static_cast<int>(run->request.songs.size())};
    }
    // Answered while the application lives: the run goes on to its end once its sheet has
    // closed.
    runInBackground(
        run->model->pool(), QCoreApplication::instance(), TaskPriority::userInitiated,
        [run, mix = std::move(mix), tags = std::move(tags)] {
            std::string base;
            if (tags.track) {
                char prefix[16];
                // Two digits keep the files in order by name: track 3 gives "03 ", and 100 simply
                // takes three digits. The buffer holds the longest int with its space.
                std::snprintf(prefix, sizeof prefix, "%02d ", tags.track->first);
                base = prefix;
            }
            base += FileNaming::safeName(tags.title);
            // All songs of a run share one folder and two may have the same title, so the name has
            // to be a unique one.
            const auto url =
                FileNaming::uniqueFileURL(run->folder, base, AudioExporter::text(run->format));
            AudioExporter::export_(mix, run->format, tags, url);
            // Reached only when the export didn't throw, so a failed song isn't listed.
            run->written.push_back(url);
            return true;
        },
        [run](Outcome<bool> outcome) {
            std::optional<std::string> error;
            if (outcome.failed()) {
                // Rethrown only to get at its text. The last catch takes what isn't a
                // std::exception, which would otherwise escape into the event loop.
                try {
                    std::rethrow_exception(outcome.error);
                } catch (const std::exception& failure) {
                    error = std::string("Export didn't work: ") + failure.what();
                } catch (...) {
                    error = std::string("Export didn't work.");
                }
            }
            // The index is stepped once per song, in finishSong while the owner lives and below
            // when it doesn't. In both cases an error ends the run.
            if (TakeExport* owner = run->owner)
                owner->finishSong(run, error);
            else if (!error && ++run->index < run->request.songs.size())
                // The sheet closed while it ran: the export goes on to its end unseen.
                writeSong(run);
        });
}

void TakeExport::finishSong(const std::shared_ptr<Run>& run, std::optional<std::string> error) {
    const bool shown = current_ == run;
    // The songs after a failed one aren't written, and files_ stays as it was: the files this run
    // did finish are not offered.
    if (error) {
        if (shown) {
            errorText_ = std::move(error);
            progress_.reset();
            current_.reset();
            emit changed();
        }
        return;
    }
    if (++run->index < run->request.songs.size()) {
        writeSong(run);
        return;
    }
    if (shown) {
        // Published in one go after the last song, so a half-finished list is never shown.
        files_ = run->written;
        progress_.reset();
        current_.reset();
        emit changed();
    }
}

bool TakeExport::moveFiles(const fs::path& folder) {
    // Said with the file's name and the chosen folder's, never the temporary paths the
    // exports wait under.
    std::string name;
    // Reads `name` when called, so each caller sets it first. The text comes out like: Couldn't
    // save “Dawn.m4a” in “Music”: permission denied.
    const auto failed = [&](const std::string& reason) {
        errorText_ = "Couldn't save \u201C" + name + "\u201D in \u201C" +
                     folder.filename().string() + "\u201D: " + reason + ".";
        emit changed();
        return false;
    };
    // symlink_status looks at the link itself, so even a link that points nowhere counts as a
    // taken name.
    for (const auto& file : files_)
        if (fs::exists(fs::symlink_status(folder / file.filename()))) {
            // Refused before anything has moved.
            name = file.filename().string();
            return failed("a file of that name exists there");
        }
    try {
        // A file that moved leaves the list at once: a failure further on must not leave
        // it offered to the next save or to sharing.
        while (!files_.empty()) {
            name = files_.front().filename().string();
            // If this throws, the file is still at the front of the list, and a later save starts
            // again with it.
            CoordinatedFile::move(files_.front(), folder / files_.front().filename());
            files_.erase(files_.begin());
        }
    } catch (const std::system_error& error) {
        // The code's message alone: what() of a filesystem error can include the full paths. This
        // catch must stand before the one for std::exception, its base class.
        std::string reason = error.code().message();
        // Lowered to fit after the colon: "Permission denied" becomes "permission denied".
        if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(reason[0]));
        return failed(reason);
    } catch (const std::exception& error) {
        return failed(error.what());
    }
    // A save that works also clears the message of an earlier one that didn't.
    errorText_.reset();
    emit changed();
    return true;
}

}  // namespace cadrillo
