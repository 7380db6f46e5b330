#pragma once

// The strip under the grid that shows and edits the notes' velocities or one kind of the
// part's controller events, following the grid's scroll and zoom. A drag previews its edit
// in the controller and commits it on release: a velocity drag moves the picked note (and
// the selected ones with it), a controller drag draws a straight line of events.

#include <QWidget>

#include <optional>
#include <vector>

#include "core/model/ControllerEvent.h"
#include "core/model/PartNote.h"

class QToolButton;

namespace cadrillo {

class RollController;

class RollLane : public QWidget {
    Q_OBJECT

  public:
    static constexpr int laneHeight = 72;
    static constexpr int headerWidth = 46;

    RollLane(RollController& roll, QWidget* parent = nullptr);

    // "VEL", "MOD", "BEND", "CC20" …
    static QString shortName(const std::optional<ControllerKind>& kind);
    // The value at y in an area h high, for the kind's range.
    static std::int64_t value(const std::optional<ControllerKind>& kind, double y, double h);

    QToolButton* laneMenuButton() const { return menuButton_; }
    QToolButton* previousButton() const { return previous_; }
    QToolButton* nextButton() const { return next_; }
    QWidget* area() const;

    // The area's drag: each change (a press included) and its end, in area coordinates.
    void dragChanged(QPointF start, QPointF location);
    void dragEnded(QPointF start, QPointF location);

  private:
    class Area;
    // Picks the note under a press at x, for a velocity drag; none without one near.
    std::optional<std::size_t> pick(double x) const;
    void velocityDrag(QPointF location, bool ended);
    void controllerDrag(const ControllerKind& kind, QPointF start, QPointF location, bool ended);
    void refresh();

    RollController& roll_;
    QToolButton* menuButton_;
    QToolButton* previous_;
    QToolButton* next_;
    Area* area_;
    // The picked note and the notes as the drag began.
    std::optional<std::pair<std::size_t, std::vector<PartNote>>> dragging_;
};

}  // namespace cadrillo
