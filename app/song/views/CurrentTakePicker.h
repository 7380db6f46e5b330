#pragma once

// The song's current take, the recording that is the most complete version of the song
// right now: a caption and a menu of the song's takes (and "None"). A choice goes to the
// page model. Shows nothing while the song has no take, keeping its line's room.

#include <QWidget>

#include <optional>

#include "app/song/SongHeaderModel.h"
#include "app/song/SongPageModel.h"
#include "core/library/SongNode.h"
#include "core/model/Take.h"

class QMenu;
class QToolButton;

namespace cadrillo {

class CurrentTakePicker : public QWidget {
    Q_OBJECT

  public:
    // Shows the page's song.
    explicit CurrentTakePicker(SongPageModel& page, QWidget* parent = nullptr);

    static QString label(const Take& take) { return SongHeaderModel::takeLabel(take); }

    void setSong(const SongNode& song);
    QToolButton* menuButton() const { return button_; }
    QMenu* menu() const { return menu_; }
    // Chooses the take with this id, or none.
    void choose(const std::optional<UUID>& takeID);

  private:
    void rebuild();

    SongPageModel& page_;
    SongNode song_;
    QToolButton* button_;
    QMenu* menu_;
};

}  // namespace cadrillo
