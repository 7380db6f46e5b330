#pragma once

// The painted timeline of the open session: the bar ruler, one row per lane with its bar
// lines and regions, and the playhead line. Clicks select, double clicks add or open
// regions, presses that travel 3 points drag them, and keys split, duplicate and delete.
// While it holds the focus it is the Edit menu's multitrack editor. While the session
// plays only the playhead moves, once a display frame, and with Follow on the view
// scrolls a block of 32 quarter notes on each time the playhead enters one.

#include <QElapsedTimer>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <map>
#include <optional>

#include "app/multitrack/views/DAWEditorFocus.h"
#include "core/multitrack/DAWClipActions.h"
#include "core/multitrack/DAWGrid.h"

class QPropertyAnimation;
class QScrollBar;
class QTimer;

namespace cadrillo {

class DAWModel;
class DAWClipOperations;

// A region drag in progress: what the region would become if it ended now.
struct DAWRegionDrag {
    UUID clip;
    DAWClipDrag::Kind kind = DAWClipDrag::Kind::move;
    DAWClipFields fields;
    friend bool operator==(const DAWRegionDrag&, const DAWRegionDrag&) = default;
};

class DAWTimeline : public QWidget, public DAWEditorFocus {
    Q_OBJECT

  public:
    DAWTimeline(DAWModel& model, DAWClipOperations& operations, QWidget* parent = nullptr);
    ~DAWTimeline() override;

    // The horizontal scroll bar that follow moves.
    void setScroller(QScrollBar* scroller);
    // Reads the model again: size, playhead and, while playing, the frame clock.
    void sync();

    const std::optional<DAWRegionDrag>& drag() const { return drag_; }
    QWidget* playheadLine() const { return playhead_; }
    QPropertyAnimation* followAnimation() const { return follow_; }
    // The frame the region is drawn in, the drag preview included.
    std::optional<QRectF> regionFrame(const UUID& clip) const;
    // The region's label as last drawn; empty before it was.
    QString labelDrawn(const UUID& clip) const;
    // Paints of more than the strip a moving playhead uncovers, since the view was made.
    std::int64_t fullPaints() const { return fullPaints_; }
    // One display frame of the playing session: the playhead and follow.
    void frame();

    static bool followSetting(const DAWModel& model);
    static DAWSnap snapSetting(const DAWModel& model);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    struct Press {
        QPointF at;
        std::optional<UUID> clip;
        bool dragging = false;
    };
    const DAWClip* clipAt(QPointF point) const;
    const DAWLane* laneOf(const DAWClip& clip) const;
    void paintRegion(QPainter& painter, const DAWClip& stored, std::int64_t lane);
    void moveDrag(QPointF at);
    void seek(double x);
    void placePlayhead();
    bool handlesKey(const QKeyEvent& key) const;

    DAWModel& model_;
    DAWClipOperations& operations_;
    QWidget* playhead_;
    QTimer* frames_;
    QPropertyAnimation* follow_;
    QPointer<QScrollBar> scroller_;
    std::optional<Press> press_;
    std::optional<DAWRegionDrag> drag_;
    std::int64_t followKey_ = -1;
    std::int64_t fullPaints_ = 0;
    std::map<UUID, QString> labelsDrawn_;
};

}  // namespace cadrillo
