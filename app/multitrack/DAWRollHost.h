#pragma once

// The roll's host for one instrument clip of the open multitrack session. It keeps a copy
// of the clip's notes read from its notes file through the model; every committed edit is
// one "set notes" edit of the session under the roll's undo name, so it joins the
// session's history, is written to the clip's file and rebuilds playback. Its companions
// answer for the history (the whole session's Undo and Redo) and the playing (the
// session's transport); a clip has no part settings. The region editor loads the host at once and
// again whenever the open session changes. Main thread only.

#include <QFuture>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/multitrack/DAWRollHistory.h"
#include "app/multitrack/DAWRollTransport.h"
#include "app/roll/RollHost.h"
#include "core/model/UUID.h"
#include "core/multitrack/DAWClip.h"

namespace cadrillo {

class DAWModel;

class DAWRollHost : public RollHost {
    Q_OBJECT

  public:
    // Reads nothing yet.
    DAWRollHost(DAWModel& daw, UUID clipID, std::optional<std::string> key,
                QObject* parent = nullptr);

    DAWModel& daw() const { return daw_; }
    const UUID& clipID() const { return clipID_; }
    // The last read of the clip's notes file succeeded; edits are taken only then.
    bool loaded() const { return loaded_; }
    // The last read failed; the roll keeps the notes it had.
    bool unreadable() const { return unreadable_; }
    // Reads the clip's notes again; a read that a write started meanwhile overtakes is
    // dropped. The future ends when the read is over (or was not needed).
    QFuture<void> load();
    // Writes under way, and the one started last (finished when none is).
    int saving() const { return saving_; }
    QFuture<void> last() const { return last_; }
    // Runs the job after this host's earlier writes; reads wait until the last is over.
    void write(std::function<QFuture<void>()> job);
    // The hosted clip, looked up afresh: none while no session is open or it lacks the clip.
    std::optional<DAWClip> clip() const;

    const std::vector<PartNote>& notes() const override { return notes_; }
    QuarterNotes partLength() const override;
    TimeSignature timeSignature() const override;
    std::optional<std::string> songKey() const override { return key_; }
    const NoteSelection& selection() const override { return selection_; }
    void setSelection(const NoteSelection& selection) override;
    QuarterNotes cursor() const override { return cursor_; }
    void setCursor(QuarterNotes position) override;
    QuarterNotes position() const override;
    PartNote defaultNote() const override { return defaultNote_; }
    void setDefaultNote(const PartNote& note) override;
    // Shared by the clips of every session, apart from the song parts' clipboard.
    std::optional<NoteClip> clipboard() const override;
    void setClipboard(const std::optional<NoteClip>& clip) override;
    void commitEdit(NoteEdit edit, const std::string& name) override;
    RollHistory& history() const override { return *history_; }
    RollTransport& transport() const override { return *transport_; }
    RollPartSettings& partSettings() const override { return RollPartSettings::none(); }

    // The selected notes of `before` that are still in `after`, each at the first equal
    // note of `after` not matched yet.
    static NoteSelection carrySelection(const NoteSelection& selection,
                                        const std::vector<PartNote>& before,
                                        const std::vector<PartNote>& after);

  signals:
    // loaded, unreadable
    void readingChanged();

  private:
    // What the model answered when it last changed, to announce only what differs.
    struct Seen {
        QuarterNotes length;
        TimeSignature meter;
        bool canUndo = false;
        bool canRedo = false;
        std::optional<std::string> undoName;
        std::optional<std::string> redoName;
        bool playing = false;
        friend bool operator==(const Seen&, const Seen&) = default;
    };

    Seen look() const;
    void follow();

    DAWModel& daw_;
    const UUID clipID_;
    const std::optional<std::string> key_;
    std::vector<PartNote> notes_;
    bool loaded_ = false;
    bool unreadable_ = false;
    NoteSelection selection_;
    QuarterNotes cursor_;
    PartNote defaultNote_{60, QuarterNotes{0}, QuarterNotes{0.25}, 80};
    int saving_ = 0;
    QFuture<void> last_;
    std::int64_t generation_ = 0;
    Seen seen_;
    const std::unique_ptr<DAWRollHistory> history_;
    const std::unique_ptr<DAWRollTransport> transport_;
};

}  // namespace cadrillo
