#pragma once

// The clip and lane operations of a song's multitrack model: the selection, split,
// duplicate, delete and paste of regions, new regions and lanes, region drags, bringing
// takes in and importing audio files, and the bounce to a file, to a take or as an export.
// Every change is one step of the model's edit queue under its undo name; file work runs
// off the main thread.

#include <QFuture>
#include <QObject>

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/multitrack/DAWModel.h"
#include "core/multitrack/DAWClipActions.h"

namespace cadrillo {

class DAWClipOperations : public QObject {
    Q_OBJECT

  public:
    explicit DAWClipOperations(DAWModel& model, QObject* parent = nullptr);
    ~DAWClipOperations() override;

    bool hasSession() const;
    // Where paste and split act: the playing position while playing, else startAt.
    QuarterNotes playhead();
    std::vector<DAWClip> selectedClips() const;
    void select(const UUID& clip, bool extend);

    QFuture<void> splitSelected();
    QFuture<void> duplicateSelected();
    QFuture<void> deleteSelected();
    // The selected clips become the clipboard; without a selection it keeps what it held.
    void copySelected();
    // Copies and deletes the selected clips as one "Delete Region" step. The clipboard keeps
    // what the cut removed, so a paste brings the clips back while their lanes exist.
    QFuture<void> cutSelected();
    // A clip a cut removed, with its notes or Drummer settings as read before it went.
    struct CutClip {
        DAWClip clip;
        std::optional<std::vector<PartNote>> notes;
        std::optional<DrummerSettings> drummer;
    };
    // What the last cut removed; emptied by every copy that replaces the clipboard.
    static std::vector<CutClip>& cutClips();
    bool canPaste() const;
    QFuture<void> paste();
    QFuture<void> addRegion(const DAWLane& lane, QuarterNotes at);
    QFuture<void> commitDrag(const DAWClip& clip, const DAWClipFields& fields,
                             DAWClipDrag::Kind kind);
    // The longest an audio clip may be trimmed to; infinite when not known.
    QuarterNotes maxAudioLength(const DAWClip& clip) const;
    QFuture<void> addLane(DAWLaneKind kind);
    QFuture<void> refreshSongTakes();
    // A message when the take's audio can't be read.
    QFuture<std::optional<std::string>> bringIn(const Take& take);
    // The messages of the files that failed: the imports first, then the bring-ins.
    QFuture<std::vector<std::string>> importAudio(std::vector<std::filesystem::path> files);

    // The session rendered into the file, made with `mode` less the umask, or none.
    QFuture<std::optional<DAWSession>> bounce(const std::filesystem::path& destination,
                                              mode_t mode = 0666);
    // Renders into the model's work folder, the user's alone, and files the take. With the
    // model's application, a bounce outlives these operations and the model: it is filed (and
    // the library read again) or its failure said as the application's error, once the page
    // is gone; only the application quitting calls it off.
    QFuture<std::optional<Take>> bounceToTake();
    QFuture<bool> exportBounce(const std::filesystem::path& destination);
    // Asks a running bounce to stop; its file is removed.
    void cancelBounce();

  private:
    // Reads the contents of clips[index...] into the cut store, then deletes all of them.
    void cutFrom(std::vector<DAWClip> clips, std::size_t index,
                 const std::shared_ptr<QPromise<void>>& done);
    // The edits that add the cut clips of the clipboard back at `at`, with their new ids.
    std::vector<DAWEdit> restoreEdits(QuarterNotes at, std::vector<UUID>& ids) const;
    QFuture<void> enqueueEdits(std::vector<DAWEdit> edits, std::string name);
    // The edit that adds a lane, made from the session as it stands when its turn comes.
    QFuture<void> enqueueLane(std::function<DAWEdit(const DAWSession&)> lane, std::string name);
    // What a bounce's steps are waited on by: the model's application where there is one,
    // else these operations.
    QObject* bounceOwner();

    DAWModel& model_;
    // The last bounce's.
    std::shared_ptr<std::stop_source> stop_;
};

}  // namespace cadrillo
