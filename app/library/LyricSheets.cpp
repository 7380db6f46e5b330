/*
 * Makes the lyric sheet PDF of a list of songs in three stages, handing one promise along.
 * makeLyricSheet collects the song folders, a repeating check on the pool waits for their texts
 * until none is missing or the deadline passes, and finishLyricSheet gathers the entries and has
 * the pool draw and write the file. Texts still missing at the deadline don't stop the export;
 * their songs are counted in the result. Songs are passed between the stages as ids and looked up
 * afresh, since the snapshot can change during the wait.
 */
#include "app/library/LyricSheets.h"

#include <chrono>
#include <map>
#include <system_error>

#include "app/base/BackgroundTask.h"
#include "app/library/AppModel.h"
#include "app/library/CoverArt.h"
#include "app/library/LibraryWatch.h"
#include "core/library/CloudItem.h"
#include "core/library/CoordinatedFile.h"
#include "core/library/FileFacts.h"
#include "core/library/PrivateFolder.h"
#include "core/library/WorkFolder.h"
#include "core/model/CloudPlaceholder.h"
#include "core/model/FileNaming.h"
#include "core/model/LibraryLayout.h"
#include "core/theory/ChordShapesDocument.h"
#include "core/theory/LyricSheetPalette.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

std::vector<LyricSheetSong::ShapeEntry> shapeEntries(std::string_view chordShapes) {
    std::vector<LyricSheetSong::ShapeEntry> entries;
    for (const auto& entry : ChordShapesDocument::parse(chordShapes).entries())
        entries.push_back({entry.name, entry.shape});
    return entries;
}

}  // namespace

LyricSheets::LyricSheets(AppModel& model, CoverArt& art, QObject* parent)
    : QObject(parent), model_(model), art_(art) {}

// A text is missing when a placeholder stands for it or its cloud status is notDownloaded. A file
// with neither sign counts as local, so a song is not held up by a text for which the cloud
// reports nothing.
bool LyricSheets::songTextsAreLocal(const fs::path& folder) {
    for (const std::string_view name :
         {LibraryLayout::lyricsFileName, LibraryLayout::chordsFileName,
          LibraryLayout::chordShapesFileName}) {
        const fs::path file = folder / std::string(name);
        if (itemExists(placeholderPath(file))) return false;
        const auto values = cloudResourceValues(file);
        if (values && values->downloadingStatus == DownloadingStatus::notDownloaded) return false;
    }
    return true;
}

// The future form of waitForSongTextsThen, with the count as its single result.
QFuture<std::int64_t> LyricSheets::waitForSongTexts(std::vector<fs::path> folders) {
    auto promise = startedPromise<std::int64_t>();
    waitForSongTextsThen(std::move(folders), [promise](std::int64_t waiting) {
        promise->addResult(waiting);
        promise->finish();
    });
    return promise->future();
}

void LyricSheets::waitForSongTextsThen(std::vector<fs::path> folders,
                                       std::function<void(std::int64_t)> done) {
    // Downloads are asked for once, before the first check; the steps after it only look.
    for (const fs::path& folder : folders)
        LibraryWatch::startDownloadingCloudItems(folder);
    // The deadline is fixed here and handed unchanged from step to step, so repeated checks can't
    // extend it. A wait begun at 100 s on the clock has its deadline at 120 s, and the first check
    // answered after that ends it.
    waitForSongTextsStep(std::move(folders), model_.clock()->now() + songTextsWait,
                         std::move(done));
}

void LyricSheets::waitForSongTextsStep(std::vector<fs::path> folders, AppClock::Duration deadline,
                                       std::function<void(std::int64_t)> done) {
    // The files are looked at on the pool, with the folder list copied into the task, so the
    // calling thread doesn't block on the disk.
    runInBackground(
        model_.pool(), this, TaskPriority::userInitiated,
        [folders] {
            std::int64_t waiting = 0;
            for (const fs::path& folder : folders)
                if (!songTextsAreLocal(folder)) ++waiting;
            return waiting;
        },
        [this, folders, deadline, done](Outcome<std::int64_t> outcome) {
            // A failed check counts as nothing missing, which lets the export go ahead instead of
            // holding it until the deadline. An empty folder list also gives 0 and ends the wait
            // at its first check.
            const std::int64_t waiting = outcome.failed() ? 0 : *outcome.value;
            if (waiting == 0 || model_.clock()->now() > deadline) return done(waiting);
            // A step cut short is no failure: the check simply runs again.
            model_.clock()->singleShot(songTextsStep, this, [this, folders, deadline, done] {
                waitForSongTextsStep(folders, deadline, done);
            });
        });
}

QFuture<LyricSheets::LyricSheet> LyricSheets::makeLyricSheet(std::vector<UUID> songIDs,
                                                             std::string title, bool withChords) {
    auto promise = startedPromise<LyricSheet>();
    if (!model_.library()) {
        // The exception has to be set before finish, because a finished promise takes no more
        // results or exceptions.
        promise->setException(std::make_exception_ptr(
            std::system_error(std::make_error_code(std::errc::no_such_file_or_directory))));
        promise->finish();
        return promise->future();
    }
    std::vector<fs::path> folders;
    // Ids the snapshot doesn't know add no folder to the wait, but they stay in songIDs and are
    // looked up again afterwards.
    for (const UUID& id : songIDs)
        if (const SongNode* song = model_.snapshot().song(id)) folders.push_back(song->url);
    waitForSongTextsThen(std::move(folders),
                         [this, songIDs = std::move(songIDs), title = std::move(title), withChords,
                          promise](std::int64_t stillArriving) {
                             finishLyricSheet(songIDs, title, withChords, stillArriving, promise);
                         });
    return promise->future();
}

void LyricSheets::finishLyricSheet(std::vector<UUID> songIDs, std::string title, bool withChords,
                                   std::int64_t stillArriving,
                                   std::shared_ptr<QPromise<LyricSheet>> promise) {
    // Every failure from here on, while gathering or while drawing, ends the future through this
    // one path.
    const auto fail = [promise](std::exception_ptr error) {
        promise->setException(std::move(error));
        promise->finish();
    };
    std::vector<LyricSheetRendering::Entry> entries;
    fs::path file;
    try {
        // Checked again because the library may have been closed during the wait.
        const auto& library = model_.library();
        const auto& renderer = model_.services().lyricSheets;
        if (!library || !renderer)
            throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory));
        // Songs of one album share their picture; it is prepared once per sheet.
        std::map<fs::path, std::shared_ptr<const ArtImage>> pictures;
        for (const UUID& id : songIDs) {
            // Looked up again: the snapshot may have changed during the wait.
            const LibrarySnapshot& snapshot = model_.snapshot();
            const SongNode* song = snapshot.song(id);
            const auto location = snapshot.location(id);
            // A song that has gone since is left out and the sheet is made of the others.
            if (!song || !location) continue;
            // A text that can't be read becomes an empty string, so one missing file doesn't fail
            // the whole sheet.
            const auto read = [&](std::string_view name) {
                return library->readText(name, song->url).value_or(std::string());
            };
            LyricSheetSong::Source source;
            source.lyrics = read(LibraryLayout::lyricsFileName);
            source.chordSheet = read(LibraryLayout::chordsFileName);
            source.chordShapes = shapeEntries(read(LibraryLayout::chordShapesFileName));
            source.projectTitle = location->project->title();
            if (location->album) source.albumTitle = location->album->title();
            source.withChords = withChords;

            LyricSheetRendering::Entry entry;
            entry.song = LyricSheetSong::make(song->meta, source);

            // The accent comes from the album's art, or from the song's own when the album gives
            // none. The palette's accent is set first and stays when there is no image or no
            // colour is found in it.
            std::optional<fs::path> accentArt;
            if (location->album) accentArt = snapshot.artURLForAlbum(location->album->id());
            if (!accentArt) accentArt = snapshot.artURLForSong(id);
            entry.accent = LyricSheetPalette::accent();
            if (auto image = art_.artImage(accentArt))
                if (auto accent = accentColorOfImage(*image, LyricSheetPalette::paper(), 4.5))
                    entry.accent = *accent;

            if (const auto picture = snapshot.artURLForSong(id)) {
                // A picture that came back as none is remembered too, so it isn't tried again for
                // the next song. Twelve songs with the same art path lead to one call of the
                // renderer's artImage.
                auto known = pictures.find(*picture);
                if (known == pictures.end())
                    known = pictures.emplace(*picture, renderer->artImage(*picture)).first;
                entry.art = known->second;
            }
            entries.push_back(std::move(entry));
        }
        // The folder is the sheet's own: made fresh, readable by this user only.
        const fs::path& work = model_.services().workFolder;
        PrivateFolder::ensure(work);
        const fs::path folder = PrivateFolder::makeFresh(work, WorkFolder::lyricSheetPrefix);
        // If safeName leaves the title "Demo" as it is, the file is "Demo — Lyrics & Chords.pdf"
        // with chords and "Demo — Lyrics.pdf" without.
        file = folder / (FileNaming::safeName(title) +
                         (withChords ? " \u2014 Lyrics & Chords" : " \u2014 Lyrics") + ".pdf");
    } catch (...) {
        return fail(std::current_exception());
    }
    // The task owns the entries and its own handle on the renderer, so drawing needs nothing from
    // the model, which may change meanwhile.
    runInBackground(
        model_.pool(), this, TaskPriority::userInitiated,
        [renderer = model_.services().lyricSheets, entries = std::move(entries), file] {
            const std::string document = renderer->render(entries);
            // A renderer that drew nothing has failed: no empty PDF is offered, and its
            // folder goes with it.
            if (document.empty()) {
                std::error_code ignored;
                // The parent is the fresh folder made for this sheet, not the shared work folder.
                // Cleanup errors are ignored so that the drawing failure is the one reported.
                fs::remove_all(file.parent_path(), ignored);
                throw std::system_error(std::make_error_code(std::errc::io_error),
                                        "The lyric sheet couldn't be drawn");
            }
            CoordinatedFile::write(document, file);
            return file;
        },
        [promise, stillArriving, fail](Outcome<fs::path> written) {
            if (written.failed()) return fail(written.error);
            // The count from the wait travels with the file, so the caller can tell that some
            // songs may lack texts.
            promise->addResult(LyricSheet{*written.value, stillArriving});
            promise->finish();
        });
}

}  // namespace cadrillo
