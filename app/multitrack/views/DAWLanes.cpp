#include "app/multitrack/views/DAWLanes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

#include "app/multitrack/DAWModel.h"
#include "app/multitrack/views/DAWTimeline.h"
#include "app/multitrack/views/DAWTimelineGeometry.h"
#include "app/shell/Color.h"

namespace cadrillo {

namespace G = DAWTimelineGeometry;

namespace {

QWidget* divider(Qt::Orientation orientation) {
    auto* line = new QWidget;
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Color::cardStroke());
    line->setPalette(palette);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

}  // namespace

DAWLanes::DAWLanes(DAWModel& model, DAWClipOperations& operations, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName("dawLanes");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* column = new QWidget;
    column->setFixedWidth(static_cast<int>(G::headerWidth));
    headers_ = new QVBoxLayout(column);
    headers_->setContentsMargins(0, 0, 0, 0);
    headers_->setSpacing(0);
    row->addWidget(column, 0, Qt::AlignTop);
    row->addWidget(divider(Qt::Vertical));
    scroller_ = new QScrollArea;
    scroller_->setObjectName("dawScroller");
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroller_->setWidgetResizable(false);
    scroller_->viewport()->setAutoFillBackground(false);
    timeline_ = new DAWTimeline(model, operations);
    scroller_->setWidget(timeline_);
    // The scroller fills what it holds; the panel shows through the timeline instead.
    timeline_->setAutoFillBackground(false);
    timeline_->setScroller(scroller_->horizontalScrollBar());
    row->addWidget(scroller_, 1, Qt::AlignTop);
    sync();
}

void DAWLanes::sync() {
    std::vector<std::string> names;
    if (model_.session())
        for (const auto& lane : model_.session()->lanes)
            names.push_back(lane.name);
    if (names != names_ || headers_->isEmpty()) {
        names_ = names;
        while (QLayoutItem* item = headers_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        auto* strip = new QWidget;
        strip->setFixedHeight(static_cast<int>(G::rulerHeight));
        headers_->addWidget(strip);
        for (const auto& name : names_) {
            auto* label = new QLabel(QString::fromStdString(name));
            label->setObjectName("laneHeader");
            label->setFixedHeight(static_cast<int>(G::rowHeight));
            label->setContentsMargins(12, 0, 12, 0);
            Color::setTextColor(label, Color::ink());
            headers_->addWidget(label);
            headers_->addWidget(divider(Qt::Horizontal));
        }
    }
    timeline_->sync();
    const int height = timeline_->height() + scroller_->horizontalScrollBar()->sizeHint().height();
    scroller_->setFixedHeight(height);
    setFixedHeight(height);
}

void DAWLanes::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(shape, Color::panelGround());
    painter.setPen(QPen(Color::cardStroke(), 1));
    painter.drawPath(shape);
}

}  // namespace cadrillo
