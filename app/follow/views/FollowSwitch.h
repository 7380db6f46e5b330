#pragma once

// The song header's "Follow" check box: the song's effective follow setting, each click
// handed to the takes model, which stores the opposite and starts or stops following.

#include <QAbstractButton>

#include "core/library/SongNode.h"

namespace cadrillo {

class TakesModel;

class FollowSwitch : public QAbstractButton {
    Q_OBJECT

  public:
    FollowSwitch(TakesModel& takes, SongNode song, QWidget* parent = nullptr);

    // The song as the header shows it now.
    void setSong(SongNode song);
    bool isOn() const { return song_.meta.followIsOn(); }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void describe();

    TakesModel& takes_;
    SongNode song_;
};

}  // namespace cadrillo
