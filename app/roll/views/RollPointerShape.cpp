/*
 * Picks the cursor in stages that callers chain: the modifiers choose the tool in effect, shape()
 * maps it with the hovered zone and gesture state to a Shape, and cursor() builds the QCursor. No
 * state is kept between calls. cursor() must get the same tool as shape(), because the symbol
 * shapes take their picture from it.
 */
#include "app/roll/views/RollPointerShape.h"

#include <QColor>
#include <QPixmap>

#include "app/kit/SymbolIcons.h"

namespace cadrillo::RollPointerShape {

namespace {

constexpr double symbolSize = 18;

}  // namespace

RollTool toolInEffect(RollTool tool, RollTool commandTool, Qt::KeyboardModifiers modifiers) {
    // Tested before Ctrl, so zoom wins when all three keys are held.
    if (modifiers.testFlag(Qt::MetaModifier) && modifiers.testFlag(Qt::AltModifier))
        return RollTool::zoom;
    if (modifiers.testFlag(Qt::ControlModifier)) return commandTool;
    return tool;
}

Shape shape(RollTool tool, std::optional<RollMetrics::Zone> zone, bool running) {
    // No zone means empty grid and is not an edge; every zone other than the body is.
    const bool edge = zone && *zone != RollMetrics::Zone::body;
    switch (tool) {
        case RollTool::pointer:
        case RollTool::pencil:
            if (!zone)
                return tool == RollTool::pointer ? Shape::rectangleSelection
                                                 : Shape::symbolAtBottomLeft;
            // An edge keeps the resize shape whether or not a gesture runs; only the body switches
            // between open and closed hand.
            if (edge) return Shape::columnResize;
            return running ? Shape::closedHand : Shape::openHand;
        case RollTool::eraser:
        case RollTool::scissors:
        case RollTool::join:
        case RollTool::mute:
        case RollTool::solo:
            return Shape::symbolAtCentre;
        case RollTool::finger:
            return zone ? Shape::columnResize : Shape::systemDefault;
        case RollTool::zoom:
            return Shape::zoomIn;
        case RollTool::quantize:
        case RollTool::brush:
        case RollTool::velocity:
            return Shape::systemDefault;
    }
    return Shape::systemDefault;
}

QCursor cursor(Shape shape, RollTool tool) {
    const auto symbol = [&](std::string_view name, bool bottomLeft) {
        const QPixmap pixmap = SymbolIcons::symbol(name, symbolSize, QColor(Qt::white), 2);
        // A symbol that cannot be drawn falls back to the arrow.
        if (pixmap.isNull()) return QCursor(Qt::ArrowCursor);
        // Hot spots are in logical pixels, not the pixmap's raw ones: for a symbol 18 by 18 the
        // lower left is (0, 17) and the centre (9, 9).
        const QSize size = pixmap.deviceIndependentSize().toSize();
        return bottomLeft ? QCursor(pixmap, 0, size.height() - 1)
                          : QCursor(pixmap, size.width() / 2, size.height() / 2);
    };
    switch (shape) {
        case Shape::openHand:
            return QCursor(Qt::OpenHandCursor);
        case Shape::closedHand:
            return QCursor(Qt::ClosedHandCursor);
        case Shape::columnResize:
            return QCursor(Qt::SplitHCursor);
        case Shape::rectangleSelection:
            return QCursor(Qt::CrossCursor);
        case Shape::symbolAtBottomLeft:
            return symbol(RollTools::facts(tool).symbolName, true);
        case Shape::symbolAtCentre:
            return symbol(RollTools::facts(tool).symbolName, false);
        case Shape::systemDefault:
            return QCursor(Qt::ArrowCursor);
        case Shape::zoomIn:
            // The picture is always the zoom tool's, whatever tool was passed in.
            return symbol(RollTools::facts(RollTool::zoom).symbolName, false);
    }
    return QCursor(Qt::ArrowCursor);
}

}  // namespace cadrillo::RollPointerShape
