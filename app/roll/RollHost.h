#pragma once

// What a piano roll edits through: one set of notes, their selection, cursor and history,
// whether they play, and every change of them. The roll owns no notes; a song's part
// (PartRollHost) and a multitrack clip each answer this in their own way, so a new kind
// of material needs no change to the roll. Main thread only.
//
// Lists come back by reference: a part of thousands of notes is read several times per
// frame. A host that keeps no history list answers none and ignores jumps; a host without
// part settings answers none and ignores their changes.

#include <QObject>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/editing/NoteClip.h"
#include "core/editing/NoteEdit.h"
#include "core/editing/NoteSelection.h"
#include "core/model/ControllerEvent.h"
#include "core/model/GateTime.h"
#include "core/model/PartExpression.h"
#include "core/model/PartNote.h"
#include "core/model/QuantizeSettings.h"
#include "core/model/TimeSignature.h"

namespace cadrillo {

class RollHost : public QObject {
    Q_OBJECT

  public:
    struct HistoryName {
        std::string name;
        bool undone = false;
        friend bool operator==(const HistoryName&, const HistoryName&) = default;
    };

    using QObject::QObject;

    // ---- The material ----

    // In the host's order; every index of a selection or an edit is a place in this list.
    // Empty when the notes cannot be read.
    virtual const std::vector<PartNote>& notes() const = 0;
    // Quarter notes.
    virtual double partLength() const = 0;
    virtual TimeSignature timeSignature() const = 0;
    // As the user wrote it.
    virtual std::optional<std::string> songKey() const = 0;

    // ---- Selection, cursor, pencil note, clipboard ----

    virtual NoteSelection selection() const = 0;
    virtual void setSelection(const NoteSelection& selection) = 0;
    virtual double cursor() const = 0;
    virtual void setCursor(double position) = 0;
    // The play position while this material plays, else the cursor.
    virtual double position() const = 0;
    virtual PartNote defaultNote() const = 0;
    virtual void setDefaultNote(const PartNote& note) = 0;
    virtual std::optional<NoteClip> clipboard() const = 0;
    virtual void setClipboard(const std::optional<NoteClip>& clip) = 0;

    // ---- Edits and history ----

    // The edit's notes and selection as one undo step under the name; its dropped count is
    // not used.
    virtual void commitEdit(const NoteEdit& edit, const std::string& name) = 0;
    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    virtual std::optional<std::string> undoName() const = 0;
    virtual std::optional<std::string> redoName() const = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    // None when the host keeps no history list.
    virtual const std::optional<std::vector<HistoryName>>& historyNames() const = 0;
    // Exactly the first `position` steps applied (0: all undone).
    virtual void goToHistoryEntry(std::int64_t position) = 0;

    // ---- Playing and keys ----

    virtual std::optional<double> playPosition() const = 0;
    virtual bool isPlaying() const = 0;
    virtual void togglePlay() = 0;
    virtual void returnToStart() = 0;
    // Sounds the pitch briefly.
    virtual void previewNote(std::uint8_t pitch) = 0;
    virtual void keyDown(std::uint8_t pitch, std::uint8_t velocity) = 0;
    virtual void keyUp(std::uint8_t pitch) = 0;

    // ---- Part settings ----

    // Whether the material is a song's part, which offers part timing, expression and
    // controller lanes.
    virtual bool isSongPart() const = 0;
    virtual std::optional<QuantizeSettings> quantizeSettings() const = 0;
    virtual std::optional<GateTime> gateTime() const = 0;
    virtual std::optional<PartExpression> expression() const = 0;
    virtual const std::vector<ControllerEvent>& controllers() const = 0;
    virtual void quantize(const std::optional<QuantizeSettings>& settings) = 0;
    virtual void applyGateTime(const std::optional<GateTime>& gate) = 0;
    virtual void applyExpression(const std::optional<PartExpression>& expression) = 0;
    // The events (and, when given, the notes) as one undo step under the name.
    virtual void commitControllers(const std::vector<ControllerEvent>& events,
                                   const std::optional<std::vector<PartNote>>& notes,
                                   const std::string& name) = 0;

  signals:
    // One signal per group of answers that a view shows together; a host announces only
    // what changed.
    void notesChanged();
    void controllersChanged();
    // partLength, timeSignature, songKey
    void materialChanged();
    void selectionChanged();
    // cursor and position while stopped
    void cursorChanged();
    void defaultNoteChanged();
    void clipboardChanged();
    // canUndo, canRedo, undoName, redoName, historyNames
    void historyChanged();
    // isPlaying; the play position moves without notice and is read per frame
    void playingChanged();
    // quantizeSettings, gateTime, expression
    void settingsChanged();
    // The host now edits other material (another part, another song folder): what was
    // copied from the old material must not be committed into the new.
    void materialReplaced();
};

}  // namespace cadrillo
