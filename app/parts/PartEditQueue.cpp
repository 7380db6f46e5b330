/*
 * Runs the writes of part files one after another for each part, while different parts may write
 * at the same time. A job goes from enqueue to start, then run on the pool, then finish or fail,
 * and next begins the job behind it. The job under way stays at the front of its queue until next
 * removes it, and a part without jobs has no entry in queues_; the tests for busy and idle rest on
 * both rules. The stamp and stored notes in the part's document link one write to the following
 * one.
 */
#include "app/parts/PartEditQueue.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>

#include "app/base/BackgroundTask.h"
#include "app/library/AppModel.h"
#include "app/parts/PartsModel.h"
#include "core/library/Library.h"
#include "core/library/ScoreFile.h"
#include "core/library/SongNode.h"
#include "core/library/SongParts.h"
#include "core/library/TextHistory.h"
#include "core/model/FileNaming.h"
#include "core/model/LibraryLayout.h"
#include "core/model/MIDIFile.h"
#include "core/model/PartExtras.h"
#include "core/model/SongMeta.h"
#include "core/model/UserError.h"

namespace cadrillo {

// A size of one means nothing was under way for this part, so the job starts at once. With a
// larger size, next starts it when its turn comes.
void PartEditQueue::enqueue(const InstrumentPart& part, const SongNode& song, Files files,
                            std::optional<std::vector<PartNote>> notes, Write write, Adopt adopt) {
    std::deque<Job>& queue = queues_[part.id];
    queue.push_back(
        Job{part, song.url, files, std::move(notes), std::move(write), std::move(adopt)});
    if (queue.size() == 1) start(part.id);
}

// Drained queues are erased, so an empty map means idle and the future returned is already
// finished.
QFuture<void> PartEditQueue::whenIdle() {
    auto promise = startedPromise<void>();
    if (queues_.empty())
        promise->finish();
    else
        idle_.push_back(promise);
    return promise->future();
}

// Returns whether the files moved, which is more than whether a version was kept. If only the
// sidecar's stamp differs, the result is true and the MIDI file isn't read.
bool PartEditQueue::keepChangedElsewhere(const std::optional<PartFilesStamp>& expected,
                                         const PartFilesStamp& now,
                                         const std::optional<std::vector<PartNote>>& storedNotes,
                                         const InstrumentPart& part,
                                         const std::filesystem::path& songFolder, Library& library,
                                         bool& readMIDI) {
    if (!expected || now == *expected) return false;
    // Only a MIDI file that changed is read to see whether its notes did.
    if (now.midi == expected->midi || !storedNotes) return true;
    try {
        // Set before the read, so that an attempt that throws is counted in fileReads as well.
        readMIDI = true;
        if (SongParts(library).readPartNotes(part, songFolder) == *storedNotes) return true;
    } catch (const std::exception&) {
        return true;  // nothing readable to keep
    }
    const std::filesystem::path folder = LibraryLayout::partsFolder(songFolder);
    const auto file = FileNaming::joinStoredName(folder, part.file);
    if (!file) return true;
    // This stands outside the try block on purpose of order: if the changed file can't be kept,
    // the exception ends run before write replaces it.
    TextHistory(library).keepConcurrentVersion(library.readData(*file), part.file, folder,
                                               std::chrono::system_clock::now());
    return true;
}

void PartEditQueue::start(const UUID& partID) {
    const Job& job = queues_.at(partID).front();
    const auto& library = parts_.model().library();
    if (!library) {
        // Without a library the job ends as not written and with no message. Since fail moves on
        // to the next job, the rest of the queue drains the same way.
        fail(partID, nullptr);
        return;
    }
    // What the files held when the document last saw them: those of the write before,
    // which ended before this one starts.
    std::optional<PartFilesStamp> expected;
    std::optional<std::vector<PartNote>> storedNotes;
    // Read when the job starts, not when it was enqueued: the write before it has since changed
    // the stamp, and an older one would make that write look like another writer's. Without a
    // document there is nothing to compare.
    if (const PartDocument* document = parts_.existingDocument(partID)) {
        expected = document->stamp;
        storedNotes = document->storedNotes;
    }
    runInBackground(
        parts_.model().pool(), &parts_, TaskPriority::userInitiated,
        [library = *library, part = job.part, folder = job.songFolder, files = job.files,
         write = job.write, expected = std::move(expected),
         storedNotes = std::move(storedNotes)]() mutable {
            return run(library, part, folder, files, write, expected, storedNotes);
        },
        [this, partID](Outcome<Written> outcome) {
            if (outcome.failed())
                fail(partID, outcome.error);
            else
                finish(partID, std::move(*outcome.value));
        });
}

PartEditQueue::Written PartEditQueue::run(Library& library, const InstrumentPart& part,
                                          const std::filesystem::path& songFolder, Files files,
                                          const Write& write,
                                          const std::optional<PartFilesStamp>& expected,
                                          const std::optional<std::vector<PartNote>>& storedNotes) {
    Written written;
    // The song's record is read afresh, because the part may have been deleted while the job
    // waited.
    const SongMeta song = library.readSongMeta(songFolder).meta;
    if (std::none_of(song.parts.begin(), song.parts.end(),
                     [&](const InstrumentPart& p) { return p.id == part.id; })) {
        written.gone = true;
        return written;
    }
    const PartFilesStamp before = PartFilesStamp::of(part, songFolder);
    written.movedBefore = keepChangedElsewhere(expected, before, storedNotes, part, songFolder,
                                               library, written.readMIDI);
    write(library);
    // The files the write replaced as they are now; the others as they were before it,
    // so a change another writer made to them meanwhile still shows.
    const PartFilesStamp after = PartFilesStamp::of(part, songFolder);
    // For a write of the MIDI file alone, a sidecar that changes meanwhile keeps its earlier stamp
    // here. The next comparison with the disk then finds a difference.
    written.stamp = before;
    if (files.midi) written.stamp.midi = after.midi;
    if (files.sidecar) written.stamp.sidecar = after.sidecar;
    if (files.score) written.stamp.score = after.score;
    return written;
}

// Index 0 is skipped as the job the pool already had. No expected stamp is passed, so run writes
// without comparing or keeping versions, and one failed write doesn't stop those after it.
void PartEditQueue::writeWaiting() {
    const auto& library = parts_.model().library();
    for (auto& [id, queue] : std::exchange(queues_, {})) {
        // The first ran on the pool.
        for (std::size_t i = 1; library && i < queue.size(); ++i) {
            Library copy = *library;
            try {
                run(copy, queue[i].part, queue[i].songFolder, queue[i].files, queue[i].write,
                    std::nullopt, std::nullopt);
            } catch (const std::exception&) {
                // Nothing can be shown any more; the files keep what they hold.
            }
        }
    }
}

// The job's contents are moved out but its slot stays in the queue until next. If adopt enqueues
// another write of this part, that write therefore waits instead of starting at once.
void PartEditQueue::finish(const UUID& partID, Written written) {
    Job job = std::move(queues_.at(partID).front());
    PartDocument& document = parts_.document(partID);
    if (written.readMIDI) ++document.fileReads;
    if (written.gone) {
        if (job.adopt) job.adopt(false);
        next(partID);
        return;
    }
    if (written.movedBefore) {
        // What else another writer changed is read again on its next use; the notes the
        // editor shows stay when this write or one after it stores them.
        const std::deque<Job>& queue = queues_.at(partID);
        // The search starts behind the front slot, whose contents now live in job; a moved-from
        // optional would still report a value.
        const bool notesWritten =
            job.notes || std::any_of(std::next(queue.begin()), queue.end(),
                                     [](const Job& later) { return later.notes.has_value(); });
        document.forgetFiles(notesWritten);
    }
    // The stored notes and stamp must be set after forgetFiles, which clears both.
    if (job.notes) document.storedNotes = std::move(job.notes);
    document.stamp = std::move(written.stamp);
    if (job.adopt) job.adopt(true);
    if (written.movedBefore) parts_.announceFilesDropped(partID);
    next(partID);
}

// Drops the edit shown in the document along with what was read, then lets the remaining jobs run.
// A null error means there is nothing to tell the user.
void PartEditQueue::fail(const UUID& partID, const std::exception_ptr& error) {
    Job job = std::move(queues_.at(partID).front());
    // The files hold what they held before the write; they are read again, and a history
    // that no longer matches them goes.
    if (PartDocument* document = parts_.existingDocument(partID)) {
        document->forgetFiles();
        document->history.reset();
        document->lastSaved.reset();
    }
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const UserError& thrown) {
            parts_.reportAndReload(thrown);
        } catch (...) {
            // The file system's own words are no message for the user; the file is.
            parts_.reportAndReload(
                UserError(unsavedMessage(job.part, failedFileName(error, job.part))));
        }
    }
    if (job.adopt) job.adopt(false);
    parts_.announceFilesDropped(partID);
    emit parts_.historyChanged(partID);
    next(partID);
}

// Rethrows the error to sort it by type. A file system error yields the last component of its
// first path, so "parts/Bass.mid" gives "Bass.mid"; one without a path yields none.
std::optional<std::string> PartEditQueue::failedFileName(const std::exception_ptr& error,
                                                         const InstrumentPart& part) {
    try {
        std::rethrow_exception(error);
    } catch (const std::filesystem::filesystem_error& failed) {
        if (!failed.path1().empty()) return failed.path1().filename().string();
    } catch (const MIDIFile::Error&) {
        // The only MIDI a write reads is the part's own file, for what it keeps.
        return part.file;
    } catch (...) {
    }
    return std::nullopt;
}

std::string PartEditQueue::unsavedMessage(const InstrumentPart& part,
                                          const std::optional<std::string>& file) {
    const std::string head = "\u201C" + part.title + "\u201D couldn't be saved: ";
    if (!file) return head + "one of its files couldn't be read or written.";
    const auto is = [&](const std::string& stored) {
        // Case is ignored, so "bass.mid" matches a stored "Bass.mid", and the message shows the
        // stored spelling.
        return QString::fromStdString(*file).compare(QString::fromStdString(stored),
                                                     Qt::CaseInsensitive) == 0;
    };
    const auto quoted = [](const std::string& shown) { return "\u201C" + shown + "\u201D"; };
    // Named as the part's page names them.
    if (is(part.file))
        return head + "its MIDI file, " + quoted(part.file) + ", couldn't be read or written.";
    if (is(PartExtras::fileName(part.file)))
        return head + "its settings file, " + quoted(PartExtras::fileName(part.file)) +
               ", couldn't be read or written.";
    const std::string score = LibraryLayout::partCompanionName(part.file, ScoreFile::extension);
    if (is(score))
        return head + "its score settings file, " + quoted(score) +
               ", couldn't be read or written.";
    const std::string drums =
        LibraryLayout::partCompanionName(part.file, LibraryLayout::drumExtension);
    if (is(drums))
        return head + "its drum file, " + quoted(drums) + ", couldn't be read or written.";
    return head + quoted(*file) + " couldn't be read or written.";
}

// Removes the ended job, and with it the part's entry once no job is left. The idle promises wait
// for the queues of the other parts too.
void PartEditQueue::next(const UUID& partID) {
    std::deque<Job>& queue = queues_.at(partID);
    queue.pop_front();
    if (!queue.empty()) {
        start(partID);
        return;
    }
    queues_.erase(partID);
    if (!queues_.empty()) return;
    // The list is taken out before the promises finish, so a waiter that enqueues and calls
    // whenIdle again adds to a fresh list, not the one being walked.
    for (const auto& promise : std::exchange(idle_, {}))
        promise->finish();
}

}  // namespace cadrillo
