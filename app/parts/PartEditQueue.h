#pragma once

// The write path of the parts' files: every write of a part's MIDI file, sidecar or score
// settings file goes through the part's own queue (writes run one at a time, in call
// order) on the pool, after a look at the files' stamp: files changed elsewhere since the
// part's document last saw them are kept among the saved versions before they are
// written over, and what else was read is read again. The result is taken into the
// document on the main thread. The editor shows an edit at once; its file follows. A
// companion of the parts model.

#include <QFuture>
#include <QPromise>

#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/parts/PartDocument.h"
#include "core/model/InstrumentPart.h"
#include "core/model/PartNote.h"
#include "core/model/UUID.h"

namespace cadrillo {

class Library;
class PartsModel;
struct SongNode;

// The files of a part a write replaces. Another writer's change to any other one while the
// write runs is noticed afterwards, not taken for the write's own.
struct PartWriteFiles {
    bool midi = false;
    bool sidecar = false;
    bool score = false;
};

class PartEditQueue {
  public:
    // The file work, on the pool; it throws when it wrote nothing.
    using Write = std::function<void(Library&)>;
    // On the main thread once the write ended, with whether it was written; the part's
    // document has taken the stamp of the files as written by then.
    using Adopt = std::function<void(bool written)>;

    using Files = PartWriteFiles;
    // A write of the notes: the MIDI file, and the sidecar for muted notes and timing.
    static constexpr Files notesFiles{.midi = true, .sidecar = true};
    static constexpr Files allFiles{.midi = true, .sidecar = true, .score = true};

    explicit PartEditQueue(PartsModel& parts) : parts_(parts) {}

    // Runs the write of the part's files after every write of that part enqueued before
    // it; `notes` are those it stores in the MIDI file, if it writes that. Nothing is
    // written for a part the song's record no longer has (it was deleted meanwhile); the
    // write then counts as not written, with no error.
    void enqueue(const InstrumentPart& part, const SongNode& song, Files files,
                 std::optional<std::vector<PartNote>> notes, Write write, Adopt adopt = {});
    // Whether a write of the part's files is waiting or under way.
    bool isWriting(const UUID& partID) const { return queues_.contains(partID); }
    // Ends once no part has a write waiting or under way.
    QFuture<void> whenIdle();
    // What the user is told when a write of the part's files failed other than with one
    // of the library's own refusals: the file, named as the part's page names it, when known.
    static std::string unsavedMessage(const InstrumentPart& part,
                                      const std::optional<std::string>& file);
    // The name of the file a failed write couldn't read or write, where the failure tells.
    static std::optional<std::string> failedFileName(const std::exception_ptr& error,
                                                     const InstrumentPart& part);
    // For the end of the model, once the pool ended the writes under way: the writes
    // still waiting run here and now, in order, and nothing is taken in.
    void writeWaiting();

  private:
    struct Job {
        InstrumentPart part;
        std::filesystem::path songFolder;
        Files files;
        std::optional<std::vector<PartNote>> notes;
        Write write;
        Adopt adopt;
    };
    // What the pool hands back: whether the files had changed elsewhere, whether the MIDI
    // file was read to see so, and their stamp after the write.
    struct Written {
        bool gone = false;
        bool movedBefore = false;
        bool readMIDI = false;
        PartFilesStamp stamp;
    };

    // The pool's part of a write: the look at the stamp, then the write.
    static Written run(Library& library, const InstrumentPart& part,
                       const std::filesystem::path& songFolder, Files files, const Write& write,
                       const std::optional<PartFilesStamp>& expected,
                       const std::optional<std::vector<PartNote>>& storedNotes);
    void start(const UUID& partID);
    void finish(const UUID& partID, Written written);
    void fail(const UUID& partID, const std::exception_ptr& error);
    void next(const UUID& partID);
    // Keeps the part's MIDI file among the parts folder's saved versions when another
    // writer changed its notes since `expected`, the files being as `now` finds them;
    // true when the files moved at all.
    static bool keepChangedElsewhere(const std::optional<PartFilesStamp>& expected,
                                     const PartFilesStamp& now,
                                     const std::optional<std::vector<PartNote>>& storedNotes,
                                     const InstrumentPart& part,
                                     const std::filesystem::path& songFolder, Library& library,
                                     bool& readMIDI);

    PartsModel& parts_;
    // Per part, the write under way first.
    std::map<UUID, std::deque<Job>> queues_;
    std::vector<std::shared_ptr<QPromise<void>>> idle_;
};

}  // namespace cadrillo
