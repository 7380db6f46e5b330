#pragma once

// The "1" on a disc that marks bar 1 over the beats strip. Dragged by the mouse (from 2
// points of movement), it reports how far it has moved since the press; released, that
// the drag ended.

#include <QColor>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

namespace cadrillo {

class BarOneMarker : public QWidget {
  public:
    static constexpr int side = 22;
    static constexpr double dragThreshold = 2;
    static constexpr const char* toolTipText =
        "Bar 1. Drag it onto the beat where bar 1 really starts.";

    explicit BarOneMarker(QWidget* parent = nullptr);

    void setAccent(const QColor& accent);
    // The ring shows while the marker is dragged.
    void setRinged(bool ringed);
    bool ringed() const { return ringed_; }

    // The horizontal distance from the press, in points, on every move of a drag.
    std::function<void(double)> onDrag;
    std::function<void()> onDrop;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QColor accent_;
    bool ringed_ = false;
    std::optional<QPointF> pressedAt_;
    bool dragging_ = false;
};

}  // namespace cadrillo
