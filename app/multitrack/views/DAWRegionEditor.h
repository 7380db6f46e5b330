#pragma once

// The panel under the lanes that edits one region in place: a header with the lane's
// symbol, the lane's name and the region's bar, and a close button; under it the piano
// roll, or the Drummer editor for a region of a Drummer lane. It keeps no session data:
// the header and the choice of editor follow the model at every change. The area makes
// one panel per opened region and removes it when the region is closed or gone.

#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>

#include "core/model/UUID.h"

class QLabel;
class QToolButton;

namespace cadrillo {

class DAWModel;
class DAWNotesEditor;
class DAWDrummerEditor;
struct DAWSession;

class DAWRegionEditor : public QWidget {
    Q_OBJECT

  public:
    DAWRegionEditor(DAWModel& daw, UUID clip, std::optional<std::string> key,
                    QWidget* parent = nullptr);

    const UUID& clip() const { return clip_; }
    // "Drums · bar 3", or "Region" for a region the session lacks.
    static QString title(const DAWSession* session, const UUID& clip);

    QLabel* icon() const { return icon_; }
    QLabel* titleLabel() const { return title_; }
    QToolButton* closeButton() const { return close_; }
    // One of the two is there.
    DAWNotesEditor* notesEditor() const { return notes_; }
    DAWDrummerEditor* drummerEditor() const { return drummer_; }
    void sync();

    // What the two editors share.
    static bool hasSession(const DAWModel& daw);
    static std::optional<std::int64_t> revision(const DAWModel& daw);
    // Whether the open session's revision differs from `seen`, which then takes it.
    static bool newRevision(const DAWModel& daw, std::optional<std::int64_t>& seen);
    static QWidget* spinner();
    static QLabel* notice(const char* text);

  private:
    DAWModel& daw_;
    const UUID clip_;
    const std::optional<std::string> key_;
    QLabel* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QToolButton* close_ = nullptr;
    DAWNotesEditor* notes_ = nullptr;
    DAWDrummerEditor* drummer_ = nullptr;
};

}  // namespace cadrillo
