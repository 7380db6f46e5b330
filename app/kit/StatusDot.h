#pragma once

// A song's working status as a small coloured dot, with the status's name as its tip.

#include <QColor>
#include <QWidget>

#include "core/model/SongStatus.h"

namespace cadrillo {

class StatusDot : public QWidget {
    Q_OBJECT

  public:
    static constexpr int side = 8;

    explicit StatusDot(SongStatus status, QWidget* parent = nullptr);

    // Idea follows the page tone; the other colours are fixed.
    static QColor color(SongStatus status);

    SongStatus status() const { return status_; }
    void setStatus(SongStatus status);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    SongStatus status_;
};

}  // namespace cadrillo
