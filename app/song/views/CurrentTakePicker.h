#pragma once

// The song's current take, the recording that is the most complete version of the song
// right now: a caption and a menu of the song's takes (and "None"). A choice goes to the
// takes model, which rewrites the song record. Shows nothing while the song has no take.

#include <QWidget>

#include <optional>

#include "core/library/SongNode.h"
#include "core/model/Take.h"

class QMenu;
class QToolButton;

namespace cadrillo {

class TakesModel;

class CurrentTakePicker : public QWidget {
    Q_OBJECT

  public:
    CurrentTakePicker(TakesModel* takes, const SongNode& song, QWidget* parent = nullptr);

    // "★ " before a starred take's title.
    static QString label(const Take& take);

    void setSong(const SongNode& song);
    QToolButton* menuButton() const { return button_; }
    QMenu* menu() const { return menu_; }
    // Chooses the take with this id, or none.
    void choose(const std::optional<UUID>& takeID);

  private:
    void rebuild();

    TakesModel* takes_;
    SongNode song_;
    QToolButton* button_;
    QMenu* menu_;
};

}  // namespace cadrillo
