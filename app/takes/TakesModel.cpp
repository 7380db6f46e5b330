/*
 * Moves finished recordings from the Recording folder into their song or the Inbox, and recovers
 * those an interrupted run left there. Disk work runs on the model's pool with copied data, and
 * its outcome returns to this model, which updates the library view and words what the user is
 * told. A recovery builds a list of notes and works through it one at a time, each step starting
 * the next from its callback, and ends in a single notice. The alert's title is derived from the
 * message text, so the wordings built here and the title lookup must change together. The
 * recordings a notice tells of as kept are remembered beside the message, and decide whether the
 * alert offers to move them to the Trash.
 */
#include "app/takes/TakesModel.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>
#include <QFutureWatcher>
#include <QStringList>
#include <QTimeZone>
#include <QtConcurrent>

#include <algorithm>
#include <chrono>
#include <exception>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>
#include <utility>

#include "app/audio/TunerFeed.h"
#include "app/base/BackgroundTask.h"
#include "app/library/AppModel.h"
#include "app/library/LibraryModels.h"
#include "app/library/SongRecords.h"
#include "app/library/SongRefresh.h"
#include "app/metronome/MetronomeModel.h"
#include "core/library/Inbox.h"
#include "core/library/InboxItem.h"
#include "core/library/Library.h"
#include "core/library/LibrarySnapshot.h"
#include "core/library/SongNode.h"
#include "core/library/SongTakes.h"
#include "core/model/TakeList.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/RecorderError.h"

namespace cadrillo {

namespace {

namespace fs = std::filesystem;

// The error code overload keeps a failed removal from throwing; a file that is already gone counts
// as no error at all.
void removeQuietly(const fs::path& file) {
    std::error_code ignored;
    fs::remove(file, ignored);
}

// The file's birth time where the file system keeps one, else now.
Date creationDate(const fs::path& file) {
    // The word struct is needed because statx is also the name of the function called below.
    struct statx status {};
    // A call that succeeds may still lack the birth time: the kernel sets the STATX_BTIME bit in
    // stx_mask only when it filled that field, so both are checked.
    if (::statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME, &status) == 0 &&
        (status.stx_mask & STATX_BTIME) != 0) {
        // Seconds and nanoseconds are added before the cast, so the fraction survives as far as
        // the tick of Date allows.
        return Date(std::chrono::duration_cast<Date::duration>(
            std::chrono::seconds(status.stx_btime.tv_sec) +
            std::chrono::nanoseconds(status.stx_btime.tv_nsec)));
    }
    // Also reached when statx itself fails, for instance because the file is gone.
    return std::chrono::system_clock::now();
}

// Gives none for a note that can't be opened or decoded, so one damaged note doesn't end a
// recovery with an exception.
std::optional<RecordingNote> readNote(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    try {
        return RecordingNote::decoded(bytes.str());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The note of a recording whose own note is gone: an idea, for the Inbox, named as a new
// idea made when its file was.
std::optional<RecordingNote> ideaNote(const fs::path& noteFile,
                                      const std::optional<fs::path>& audio) {
    // Without a recording there is nothing to file, so no note is made up for it.
    if (!audio) return std::nullopt;
    // Taking the id from the file name gives the same take id on every try; a random one is used
    // only when the name is no UUID.
    const UUID id = UUID::parse(noteFile.stem().string()).value_or(UUID::random());
    const Date made = creationDate(*audio);
    return RecordingNote{
        std::nullopt,
        Take(id, "", newIdeaTitle(made, QTimeZone::systemTimeZoneId().toStdString()), made)};
}

}  // namespace

// The state of one recovery, held by a shared pointer that the callbacks of its steps pass along,
// so it lives until the last of them has run.
struct TakesModel::Recovery {
    // The notes, and where a recording's note is gone, the note it would have.
    std::vector<std::pair<fs::path, bool>> notes;
    // Index of the note to take next. It moves on before the note is handled, so a callback that
    // resumes the recovery goes on with the following one.
    std::size_t next = 0;
    // The takes filed: their titles and the titles of their songs (none: the Inbox).
    std::vector<std::pair<std::string, std::optional<std::string>>> recovered;
    // What filing them had to say.
    std::vector<QString> said;
    // The recordings left where they are: their titles (empty where the note doesn't read)
    // and files.
    std::vector<std::pair<std::string, fs::path>> unrecovered;
};

// The recorder hands its input to the tuner as well. The two companions are declared last in the
// class, so they are built after the other members and destroyed before them.
TakesModel::TakesModel(LibraryModels& models, MetronomeModel& metronome, SongPlayer& nowPlaying,
                       QObject* parent)
    : QObject(parent),
      model_(models.model),
      records_(models.records),
      metronome_(metronome),
      nowPlaying_(nowPlaying),
      recorder_(models.model.services().recordingFolder(), models.model.defaults(),
                [](std::span<const float* const> channels, SampleFrames frames, HostTime first,
                   double sampleRate, const std::optional<std::vector<std::int64_t>>& channelMap) {
                    TunerFeed::shared().write(channels, frames, first, sampleRate, channelMap);
                }),
      recording_(std::make_unique<TakeRecording>(*this)),
      beats_(std::make_unique<TakesBeats>(models.model)) {}

TakesModel::~TakesModel() {
    // Work on the pool calls back into this model when it ends; a follow stops first.
    emit closing();
    // Blocks until every task on the pool has ended, while the members those tasks report to still
    // exist.
    model_.pool().waitForDone();
}

// The phase is stored before the signal, so a slot that asks for it reads the new one. Setting the
// same phase again signals nothing.
void TakesModel::setPhase(Phase phase) {
    if (phase == phase_) return;
    phase_ = phase;
    emit phaseChanged();
}

// Any new message drops the list of kept recordings, because the Trash button belongs only to the
// notice that named them. The same text again changes nothing and leaves that list alone.
void TakesModel::setErrorMessage(std::optional<QString> message) {
    if (message == errorMessage_) return;
    keptTold_.clear();
    errorMessage_ = std::move(message);
    emit errorMessageChanged();
}

// Finds the heading by matching phrases of the message. A recovery notice can hold several
// paragraphs, so the order of the tests decides which one names the alert: what couldn't be
// recovered comes before a song not found, and that before what was recovered.
QString TakesModel::errorTitle(const QString& message) {
    const auto opens = [&](std::string_view prefix) {
        return message.startsWith(
            QString::fromUtf8(prefix.data(), static_cast<qsizetype>(prefix.size())));
    };
    if (message.contains(QStringLiteral(" recordings couldn't be recovered: ")))
        return QStringLiteral("Couldn't recover recordings");
    // The full stop keeps the plural out: "“A” couldn't be recovered. Its file…" matches, while "2
    // recordings couldn't be recovered: …" has a colon there and was caught above.
    if (message.contains(QStringLiteral(" couldn't be recovered.")))
        return QStringLiteral("Couldn't recover a recording");
    // A recovery's notice names what was recovered first, then what went elsewhere.
    if ((message.startsWith(QStringLiteral("The song for ")) ||
         message.contains(QStringLiteral("\n\nThe song for "))) &&
        message.contains(QStringLiteral(" wasn't found, so it was saved to the Inbox")))
        return QStringLiteral("A recording's song wasn't found");
    // The count stands in front, as in "3 recordings that didn't finish were recovered: ", so the
    // text is searched for instead of compared with the start.
    if (message.contains(QStringLiteral(" recordings that didn't finish were recovered: ")))
        return QStringLiteral("Recordings recovered");
    if (message.startsWith(QStringLiteral("A recording that didn't finish was recovered: ")))
        return QStringLiteral("Recording recovered");
    if (message.startsWith(QStringLiteral("The disk is full, so ")))
        return QStringLiteral("Couldn't file the recording");
    if (opens(startFailurePrefix)) return QStringLiteral("Couldn't record");
    if (opens(TakeRecording::layersFailurePrefix))
        return QStringLiteral("Couldn't play the layers");
    // For messages that match nothing above, such as noSongMessage.
    return QStringLiteral("Recording");
}

void TakesModel::makeCurrent(std::optional<Take> take, UUID songID) {
    const SongNode* song = model_.snapshot().song(songID);
    // Read before the record changes and kept as a plain value, since both the stored switch and
    // the signal need the state from before, and the song pointer must not be used once the
    // library has been refreshed.
    const bool followed = song && song->meta.followIsOn();
    const std::optional<UUID> takeID = take ? std::optional<UUID>(take->id) : std::nullopt;
    records_.changeSong(songID, [&](SongMeta& meta) {
        if (!meta.follow && followed) meta.follow = true;
        meta.currentTakeID = takeID;
    });
    // The refresh comes before the signal, so whoever handles currentTakeMade finds the new
    // current take in the library. Clearing the current take is not announced.
    SongRefresh(model_).refreshAndReload(songID);
    if (take) emit currentTakeMade(*take, songID, followed);
}

// Shows what the filing has to say before calling `then`. A filing without a message leaves the
// one shown as it is. A recovery calls fileInLibrary directly instead, to gather its messages into
// one notice.
void TakesModel::fileRecording(const RecordingNote& note, const fs::path& file,
                               std::function<void()> then) {
    fileInLibrary(note, file, [this, then = std::move(then)](Filing filing) {
        if (filing.message) setErrorMessage(std::move(filing.message));
        if (then) then();
    });
}

// The disk's share of a filing, done on the pool.
struct TakesModel::Moved {
    // The song's folder; none: the Inbox.
    std::optional<fs::path> folder;
    // The take as recorded in its song, and the song's files read again after.
    std::optional<Take> stored;
    std::optional<SongRefresh::SongFiles> song;
    std::exception_ptr error;
    bool diskFull = false;
    // The recording still lies in the Recording folder.
    bool kept = false;
};

void TakesModel::fileInLibrary(const RecordingNote& note, const fs::path& file,
                               std::function<void(Filing)> then) {
    // Without an open library the callback runs at once, before this method returns, with a Filing
    // that says not filed; the recording and its note stay untouched.
    if (!model_.library()) {
        then({});
        return;
    }
    Moved plan;
    // Looked up here on the calling thread, so the task needs only copies. A song that has no
    // folder leaves this empty, which sends the recording to the Inbox.
    if (note.songID) plan.folder = model_.url(PackageRef::song(*note.songID));
    // The library, note and plan are captured by value, so the task touches nothing of this model
    // while it runs.
    runInBackground(
        model_.pool(), this, TaskPriority::userInitiated,
        [library = *model_.library(), note, file, moved = std::move(plan)]() mutable {
            fs::path noteFile = file;
            noteFile.replace_extension("json");
            try {
                if (moved.folder) {
                    // The note goes only after the take is added: if adding throws, the note is
                    // still there and the next recovery can file the recording again.
                    moved.stored = SongTakes(library).addTake(note.take, file, *moved.folder);
                    removeQuietly(noteFile);
                    // Listed at once from the song's own files; the library follows later.
                    moved.song = SongRefresh::read(library, *moved.folder);
                } else {
                    // The Inbox gets only the file and the title; the rest of the note isn't
                    // carried over.
                    Inbox(library).moveToInbox(file, note.take.title);
                    removeQuietly(noteFile);
                }
            } catch (const std::exception& error) {
                // The exception is carried along in the result, so that filed can report it on the
                // main thread.
                moved.error = std::current_exception();
                moved.diskFull = RecorderError::isDiskFull(error);
                // Tells the two disk-full cases apart: the recording never left the Recording
                // folder, or it was moved and only the writing after that failed.
                moved.kept = fs::exists(file);
                // Where the move into the song went through, the take is there and lists
                // without its details.
                if (moved.diskFull && !moved.kept) removeQuietly(noteFile);
            }
            return moved;
        },
        [this, note, then = std::move(then)](Outcome<Moved> outcome) {
            // A task that ended without a value gives an empty Moved, whose error is then filled
            // from the outcome, so filed takes its error path and never reads the missing take.
            Moved moved = outcome.value ? std::move(*outcome.value) : Moved{};
            if (outcome.failed()) moved.error = outcome.error;
            then(filed(note, std::move(moved)));
        });
}

// Handles errors first, then the Inbox, then the song. The later steps rely on that order: past
// the error checks with a folder set, both note.songID and moved.stored hold a value.
TakesModel::Filing TakesModel::filed(const RecordingNote& note, Moved moved) {
    const auto songTitle = [&](UUID songID) {
        const SongNode* song = model_.snapshot().song(songID);
        return song ? std::optional<std::string>(song->title()) : std::nullopt;
    };
    const QString title = QString::fromStdString(note.take.title);
    // An error other than a full disk is rethrown only to get at the exception for the model's own
    // report. The Filing returned carries no message, so the failure isn't told twice.
    if (moved.error && !moved.diskFull) {
        try {
            std::rethrow_exception(moved.error);
        } catch (const std::exception& error) {
            model_.reportAndReload(error);
        } catch (...) {
            model_.reloadThen({});
        }
        return {};
    }
    if (moved.error) {
        model_.reloadThen({});
        // Still in the Recording folder means not filed, and a later recovery tries again.
        // Otherwise the recording is in its song and counts as filed, though its details are lost.
        if (moved.kept) {
            return {false, std::nullopt,
                    QStringLiteral("The disk is full, so “") + title +
                        QStringLiteral("” couldn't be filed yet. It is kept, and filed the "
                                       "next time Cadrillo opens the library.")};
        }
        return {true, note.songID ? songTitle(*note.songID) : std::nullopt,
                QStringLiteral("The disk is full, so the details of “") + title +
                    QStringLiteral("” couldn't be saved. The recording is in its song.")};
    }
    if (!moved.folder) {
        model_.reloadThen({});
        // An idea was meant for the Inbox, so nothing is said; a note that names a song gets the
        // message below.
        if (!note.songID) return {true, std::nullopt, std::nullopt};
        return {true, std::nullopt,
                QStringLiteral("The song for “") + title +
                    QStringLiteral("” wasn't found, so it was saved to the Inbox folder.")};
    }
    const UUID songID = *note.songID;
    // Shows the song from the files the task has just read, so the take is listed before the
    // reload that follows is through.
    if (moved.song) SongRefresh(model_).show(songID, std::move(*moved.song));
    model_.reloadThen({});
    // A take recorded without the click gets its tempo from its analysis.
    if (const SongNode* song = model_.snapshot().song(songID); song && !moved.stored->bpm)
        startAnalysis(*moved.stored, *song, true);
    return {true, songTitle(songID), std::nullopt};
}

void TakesModel::recoverUnfinishedRecordings() {
    // The signal is sent even when nothing is done, so code waiting for a recovery to finish isn't
    // left waiting.
    if (phase_ != Phase::idle || !model_.library()) {
        emit recoveryFinished();
        return;
    }
    // One recovery at a time, or two would take the same note; a request meanwhile runs
    // once the current one ends.
    if (recovering_) {
        // Several requests during one recovery make a single further run. They get no signal of
        // their own; recoveryFinished comes after that run.
        recoverAgain_ = true;
        return;
    }
    recovering_ = true;
    auto recovery = std::make_shared<Recovery>();
    // Both sets hold note paths, so files that share a stem count once: "A.caf" and "A.m4a" both
    // add "A.json" to the second set, and it is dropped later if that note exists.
    std::set<fs::path> notes;
    std::set<fs::path> noteless;
    std::error_code listing;
    // The error code forms are used for opening and stepping, so a missing or unreadable folder
    // ends the listing without an exception and the recovery goes on with what was found.
    for (fs::directory_iterator it(recorder_.folder(), listing), end; !listing && it != end;
         it.increment(listing)) {
        const fs::path& path = it->path();
        if (path.extension() == ".json") notes.insert(path);
        // A recording whose note a power cut took (its rename not yet on the disk).
        if (path.extension() == ".caf" || path.extension() == ".m4a")
            noteless.insert(fs::path(path).replace_extension("json"));
        // A note whose writing was cut short; notes are written on this thread, so none is
        // under way.
        if (RecordingNote::isTemporary(path)) removeQuietly(path);
    }
    for (const auto& note : notes)
        recovery->notes.emplace_back(note, true);
    for (const auto& note : noteless)
        if (!notes.contains(note)) recovery->notes.emplace_back(note, false);
    recoverNext(std::move(recovery));
}

// Skips notes that need no work in the loop, then starts a task for the first that does and
// returns. The task's callbacks call this again, and the call that finds no notes left ends the
// recovery.
void TakesModel::recoverNext(std::shared_ptr<Recovery> recovery) {
    while (recovery->next < recovery->notes.size()) {
        const auto [noteFile, noted] = recovery->notes[recovery->next++];
        // A recording may have started while a conversion ran.
        if (phase_ != Phase::idle) continue;
        // The note this model's own recorder holds must not be filed as a leftover.
        if (recorder_.noteURL() == noteFile) continue;
        // Another recorder's (of a session, or of another running Cadrillo).
        if (noted && TakeRecorder::isInUse(noteFile)) continue;
        fs::path m4a = noteFile;
        m4a.replace_extension("m4a");
        fs::path caf = noteFile;
        caf.replace_extension("caf");
        std::optional<fs::path> audio;
        // The choice between the two files serves only the creation date and the file named for an
        // unreadable note; recoverLeftover gets the note's path and settles which file to use.
        if (fs::exists(m4a)) {
            audio = m4a;
        } else if (fs::exists(caf)) {
            audio = caf;
        }
        auto note = noted ? readNote(noteFile) : ideaNote(noteFile, audio);
        // A note that can't be read is left in place with its recording, and reported with an
        // empty title so the notice calls it "a recording".
        if (!note) {
            if (audio) recovery->unrecovered.emplace_back(std::string(), *audio);
            continue;
        }
        // A note with no recording beside it has nothing to recover and would come up again at
        // every recovery, so it is removed.
        if (!audio) {
            if (noted) removeQuietly(noteFile);
            continue;
        }
        // Taken before the suffix is added, so a failure names the take as the user knows it. A
        // recording without a note has only a made-up title, so none is kept.
        const std::string title = noted ? note->take.title : std::string();
        note->take.title += TakeList::recoveredSuffix;
        note->take.createdAt = creationDate(*audio);
        // The files are judged, and a CAF converted, in the background; a note of an earlier
        // version reads a recording that lost its header with the recorder's settings.
        using Leftover = TakeRecorder::Leftover;
        auto* watcher = new QFutureWatcher<Leftover>(this);
        // Connected before setFuture below, so a task that ends at once can't finish unnoticed.
        connect(watcher, &QFutureWatcher<Leftover>::finished, this,
                [this, watcher, recovery, noteFile, title, note = std::move(*note)] {
                    // Deleted later because the watcher is still sending its signal here.
                    watcher->deleteLater();
                    const Leftover left = watcher->result();
                    if (left.kind == Leftover::Kind::audio) {
                        // The next note waits until this one is filed, so only one filing of the
                        // recovery runs at a time.
                        fileInLibrary(note, left.file, [this, recovery, note](Filing filing) {
                            if (filing.filed)
                                recovery->recovered.emplace_back(note.take.title, filing.song);
                            if (filing.message)
                                recovery->said.push_back(std::move(*filing.message));
                            recoverNext(recovery);
                        });
                        return;
                    }
                    // Nothing usable was recorded: the note goes, and the user isn't told.
                    if (left.kind == Leftover::Kind::empty) {
                        removeQuietly(noteFile);
                    } else {
                        recovery->unrecovered.emplace_back(title, left.file);
                    }
                    recoverNext(recovery);
                });
        // The saved input settings are read here, before the task starts, and go into it as a
        // copy.
        watcher->setFuture(QtConcurrent::run(
            &model_.pool(), [noteFile, saved = RecordingInputChoice::saved(model_.defaults())] {
                return TakeRecorder::recoverLeftover(noteFile, [&saved] {
                    return std::optional(TakeRecorder::settingsFormat(saved));
                });
            }));
        // Leaves the loop while the task runs; the finished handler takes the recovery up again.
        return;
    }
    // Cleared before a repeat is started, or that call would only set recoverAgain_ and return.
    // The exchange below resets the request, so one request makes one repeat.
    recovering_ = false;
    tellRecovery(*recovery);
    if (std::exchange(recoverAgain_, false)) {
        recoverUnfinishedRecordings();
        return;
    }
    emit recoveryFinished();
}

// Builds up to three kinds of paragraphs: the takes recovered, the messages of their filings, and
// the recordings left that haven't been told of yet.
void TakesModel::tellRecovery(const Recovery& recovery) {
    const auto quoted = [](const std::string& text) {
        return QStringLiteral("\u201C") + QString::fromStdString(text) + QStringLiteral("\u201D");
    };
    QStringList notice;
    if (!recovery.recovered.empty()) {
        auto recovered = recovery.recovered;
        // Sorted by title, then by song; for equal titles, a take in the Inbox comes before one in
        // a song, as an empty optional sorts first.
        std::sort(recovered.begin(), recovered.end());
        QStringList takes;
        for (const auto& [title, song] : recovered)
            takes << quoted(title) + (song ? QStringLiteral(" in ") + quoted(*song)
                                           : QStringLiteral(" in the Inbox"));
        // Commas between all but the last two: three takes read "“A” in “S”, “B” in the Inbox and
        // “C” in “S”". A single take stands alone, without the "and".
        const QString listed = takes.size() == 1
                                   ? takes.front()
                                   : takes.mid(0, takes.size() - 1).join(QStringLiteral(", ")) +
                                         QStringLiteral(" and ") + takes.back();
        notice << (takes.size() == 1
                       ? QStringLiteral("A recording that didn't finish was recovered: ")
                       : QString::number(takes.size()) +
                             QStringLiteral(" recordings that didn't finish were recovered: ")) +
                      listed + QStringLiteral(".");
    }
    notice << QStringList(recovery.said.begin(), recovery.said.end());
    // Inserting into toldUnrecovered_ succeeds only the first time for each file, so a recording
    // that fails again in the same session isn't told of again.
    std::vector<std::pair<std::string, fs::path>> untold;
    for (const auto& left : recovery.unrecovered)
        if (toldUnrecovered_.insert(left.second).second) untold.push_back(left);
    const QString where = quoted(recorder_.folder().string());
    const QString again =
        QStringLiteral(", and Cadrillo tries again each time it opens the library.");
    const auto named = [&](const std::string& title) {
        return title.empty() ? QStringLiteral("a recording") : quoted(title);
    };
    if (untold.size() == 1) {
        const auto& [title, file] = untold.front();
        notice << (title.empty() ? QStringLiteral("A recording") : quoted(title)) +
                      QStringLiteral(" couldn't be recovered. Its file is kept in ") + where +
                      QStringLiteral(" as ") + quoted(file.filename().string()) + again;
    } else if (untold.size() > 1) {
        QStringList kept;
        for (const auto& [title, file] : untold)
            kept << named(title) + QStringLiteral(" as ") + quoted(file.filename().string());
        notice << QString::number(untold.size()) +
                      QStringLiteral(" recordings couldn't be recovered: ") +
                      kept.mid(0, kept.size() - 1).join(QStringLiteral(", ")) +
                      QStringLiteral(" and ") + kept.back() +
                      QStringLiteral(". Their files are kept in ") + where + again;
    }
    // Nothing new to tell leaves the message now shown, and its kept recordings, alone.
    if (notice.isEmpty()) return;
    // What the notice tells of as kept is known before the alert asks for its buttons.
    std::vector<fs::path> kept;
    for (const auto& left : untold)
        kept.push_back(left.second);
    const QString message = notice.join(QStringLiteral("\n\n"));
    // The files are compared too, since equal text could stand for other recordings. The fields
    // are set directly because setErrorMessage would clear the list the Trash button needs.
    if (message == errorMessage_ && kept == keptTold_) return;
    errorMessage_ = message;
    keptTold_ = std::move(kept);
    emit errorMessageChanged();
}

// Both must be there: a message without kept recordings has no button, and kept recordings without
// a message have nothing to show it on.
std::optional<QString> TakesModel::errorAction() const {
    if (keptTold_.empty() || !errorMessage_) return std::nullopt;
    return QStringLiteral("Move to Trash");
}

void TakesModel::actOnError() {
    // The list is emptied first, so a second call finds nothing to move.
    const std::vector<fs::path> kept = std::exchange(keptTold_, {});
    QStringList stayed;
    for (const auto& file : kept) {
        // The recording's every file: its note, its CAF and its AAC, whichever are there.
        for (const char* extension : {".caf", ".m4a", ".json"}) {
            // Whichever file the notice named, its stem leads to all three: "A.m4a" gives "A.caf",
            // "A.m4a" and "A.json".
            const fs::path each = fs::path(file).replace_extension(extension);
            std::error_code ignored;
            if (!fs::exists(each, ignored)) continue;
            if (!QFile::moveToTrash(QString::fromStdString(each.string())) &&
                std::string_view(extension) != ".json")
                stayed << QStringLiteral("\u201C") + QString::fromStdString(each.filename()) +
                              QStringLiteral("\u201D");
        }
        // Forgotten even when the move failed, so a later recovery that fails on the same file
        // tells of it again.
        toldUnrecovered_.erase(file);
    }
    if (stayed.isEmpty()) {
        setErrorMessage(std::nullopt);
        return;
    }
    const QString stays = stayed.size() == 1
                              ? QStringLiteral(" couldn't be moved to the Trash. It stays in ")
                              : QStringLiteral(" couldn't be moved to the Trash. They stay in ");
    // Replaces the notice with one that has no Trash button, as the list of kept recordings is
    // empty by now.
    setErrorMessage(stayed.join(QStringLiteral(", ")) + stays + QStringLiteral("\u201C") +
                    QString::fromStdString(recorder_.folder().string()) +
                    QStringLiteral("\u201D."));
}

}  // namespace cadrillo
