#pragma once

// The pointer's shape over the note grid: a pure table of the tool in effect, the part of a
// note under the pointer and whether a gesture runs, then the cursor that draws it.

#include <QCursor>

#include <optional>

#include "app/roll/RollTool.h"
#include "core/editing/RollMetrics.h"

namespace cadrillo::RollPointerShape {

enum class Shape {
    openHand,
    closedHand,
    columnResize,
    rectangleSelection,
    symbolAtBottomLeft,  // the tool's symbol, pointing with its lower left corner
    symbolAtCentre,
    systemDefault,
    zoomIn,
};

// zoom while Control and Option are held (Meta and Alt), else the command tool with
// Command (Ctrl), else the tool.
RollTool toolInEffect(RollTool tool, RollTool commandTool, Qt::KeyboardModifiers modifiers);
Shape shape(RollTool tool, std::optional<RollMetrics::Zone> zone, bool running);
QCursor cursor(Shape shape, RollTool tool);

}  // namespace cadrillo::RollPointerShape
