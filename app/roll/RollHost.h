#pragma once

// What a piano roll edits through: one set of notes, their selection, cursor and every
// change of them, with companions for their history (RollHistory), their playing
// (RollTransport) and the part settings (RollPartSettings). The roll owns no notes; a
// song's part (PartRollHost) and a multitrack clip each answer this in their own way, so
// a new kind of material needs no change to the roll. The host announces what its
// companions change. Main thread only.
//
// Lists and the selection come back by reference: a part of thousands of notes is read
// several times per frame.

#include <QObject>

#include <optional>
#include <string>
#include <vector>

#include "app/roll/RollHistory.h"
#include "app/roll/RollPartSettings.h"
#include "app/roll/RollTransport.h"
#include "core/editing/NoteClip.h"
#include "core/editing/NoteEdit.h"
#include "core/editing/NoteSelection.h"
#include "core/model/PartNote.h"
#include "core/model/TimeSignature.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

class RollHost : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;

    // ---- The material ----

    // In the host's order; every index of a selection or an edit is a place in this list.
    // Empty when the notes cannot be read.
    virtual const std::vector<PartNote>& notes() const = 0;
    virtual QuarterNotes partLength() const = 0;
    virtual TimeSignature timeSignature() const = 0;
    // As the user wrote it.
    virtual std::optional<std::string> songKey() const = 0;

    // ---- Selection, cursor, pencil note, clipboard ----

    virtual const NoteSelection& selection() const = 0;
    virtual void setSelection(const NoteSelection& selection) = 0;
    virtual QuarterNotes cursor() const = 0;
    virtual void setCursor(QuarterNotes position) = 0;
    // The play position while this material plays, else the cursor.
    virtual QuarterNotes position() const = 0;
    virtual PartNote defaultNote() const = 0;
    virtual void setDefaultNote(const PartNote& note) = 0;
    virtual std::optional<NoteClip> clipboard() const = 0;
    virtual void setClipboard(const std::optional<NoteClip>& clip) = 0;

    // ---- Edits ----

    // The edit's notes and selection as one undo step under the name; its dropped count is
    // not used. The edit is handed over, so a host that keeps its notes need not copy them.
    virtual void commitEdit(NoteEdit edit, const std::string& name) = 0;

    // ---- Companions ----

    virtual RollHistory& history() const = 0;
    virtual RollTransport& transport() const = 0;
    virtual RollPartSettings& partSettings() const = 0;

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
