/*
 * Builds the transparent scroll area for the side panels and the mask that softens a view's top
 * and bottom.
 */
#include "app/player/views/PanelScrollArea.h"

#include <QGraphicsOpacityEffect>
#include <QScrollArea>

namespace cadrillo {

QScrollArea* panelScrollArea(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so wrapped text fits without sideways scrolling.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    return scroll;
}

void fadeAtEnds(QWidget* view) {
    QLinearGradient fade(0, 0, 0, 1);
    // Stops are fractions of the view: at 500 high it fades in over the top 30 pixels and out over
    // the last 50.
    fade.setCoordinateMode(QGradient::ObjectBoundingMode);
    fade.setColorAt(0, Qt::transparent);
    fade.setColorAt(0.06, Qt::black);
    fade.setColorAt(0.9, Qt::black);
    fade.setColorAt(1, Qt::transparent);
    auto* mask = new QGraphicsOpacityEffect(view);
    // The effect's default opacity is below 1 and would dim the whole view.
    mask->setOpacity(1);
    mask->setOpacityMask(fade);
    view->setGraphicsEffect(mask);
}

}  // namespace cadrillo
