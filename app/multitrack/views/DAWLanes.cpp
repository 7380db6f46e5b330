/*
 * Keeps the lane headers, the timeline and both add-lane menus in step with the model. The
 * constructor builds the fixed parts once and ends with sync, which has to run again whenever the
 * session changes. sync rebuilds the header column only when the list of lane ids differs from the
 * last one, but refreshes the headers' data and the heights each time. The large menu lies outside
 * the layout, so sync and resizeEvent both place it by hand.
 */
#include "app/multitrack/views/DAWLanes.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

#include "app/kit/Color.h"
#include "app/multitrack/DAWModel.h"
#include "app/multitrack/views/DAWAddLaneMenu.h"
#include "app/multitrack/views/DAWLaneHeader.h"
#include "app/multitrack/views/DAWTimeline.h"
#include "app/multitrack/views/DAWTimelineGeometry.h"

namespace cadrillo {

namespace G = DAWTimelineGeometry;

constexpr int bigMenuMargin = 16;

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
    column_ = new QVBoxLayout(column);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    auto* strip = new QWidget;
    strip->setFixedHeight(static_cast<int>(G::rulerHeight));
    column_->addWidget(strip);
    addLane_ = new DAWAddLaneMenu(model, operations, false);
    addLane_->setFixedWidth(static_cast<int>(G::headerWidth));
    addLane_->setMinimumHeight(28);
    column_->addWidget(addLane_);
    row->addWidget(column, 0, Qt::AlignTop);
    row->addWidget(divider(Qt::Vertical));
    scroller_ = new QScrollArea;
    scroller_->setObjectName("dawScroller");
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The timeline keeps its own size inside the scroller, so sync can read that height and derive
    // the scroller's from it.
    scroller_->setWidgetResizable(false);
    scroller_->viewport()->setAutoFillBackground(false);
    timeline_ = new DAWTimeline(model, operations);
    scroller_->setWidget(timeline_);
    // The scroller fills what it holds; the panel shows through the timeline instead.
    timeline_->setAutoFillBackground(false);
    timeline_->setScroller(scroller_->horizontalScrollBar());
    row->addWidget(scroller_, 1, Qt::AlignTop);
    bigAddLane_ = new DAWAddLaneMenu(model, operations, true, this);
    sync();
}

void DAWLanes::setLibrary(LibraryModels& library) {
    addLane_->setLibrary(&library);
    bigAddLane_->setLibrary(&library);
}

void DAWLanes::sync() {
    // Used when no session is open, so that case takes the same path as a session without lanes.
    static const std::vector<DAWLane> none;
    const auto& lanes = model_.session() ? model_.session()->lanes : none;
    std::vector<UUID> ids;
    for (const auto& lane : lanes)
        ids.push_back(lane.id);
    if (ids != ids_) {
        ids_ = ids;
        // Headers of lanes that stay are kept, so their drafts and popups live on.
        std::vector<DAWLaneHeader*> kept;
        // The ruler strip is first in the column and the small menu last, so whatever lies between
        // them is taken from position 1 until two items remain.
        while (column_->count() > 2) {
            QLayoutItem* item = column_->takeAt(1);
            auto* header = qobject_cast<DAWLaneHeader*>(item->widget());
            // A divider fails the cast and is deleted along with the headers of lanes that are
            // gone. A kept header stays a child of the column widget and can be inserted again
            // below.
            if (header && std::find(ids.begin(), ids.end(), header->lane().id) != ids.end())
                kept.push_back(header);
            else
                delete item->widget();
            delete item;
        }
        headers_.clear();
        for (const auto& lane : lanes) {
            const auto found = std::find_if(kept.begin(), kept.end(), [&](DAWLaneHeader* header) {
                return header->lane().id == lane.id;
            });
            DAWLaneHeader* header = found != kept.end() ? *found : new DAWLaneHeader(model_, lane);
            header->setFixedHeight(static_cast<int>(G::rowHeight));
            // The slot just above the menu. With only strip and menu the count is 2, so the first
            // header goes to 1 and its divider to 2; the count is then 4 and the next header goes
            // to 3.
            const int at = column_->count() - 1;
            column_->insertWidget(at, header);
            column_->insertWidget(at + 1, divider(Qt::Horizontal));
            headers_.push_back(header);
        }
    }
    // headers_ matches lanes one to one here, since an unchanged id list means the same count and
    // order.
    for (std::size_t i = 0; i < headers_.size(); ++i)
        headers_[i]->setLane(lanes[i]);
    addLane_->setVisible(!lanes.empty());
    addLane_->sync();
    bigAddLane_->setVisible(lanes.empty());
    bigAddLane_->sync();

    timeline_->sync();
    int height = timeline_->height() + scroller_->horizontalScrollBar()->sizeHint().height();
    // Room under the ruler for the large menu.
    if (lanes.empty())
        height += bigAddLane_->sizeHint().height() + 2 * bigMenuMargin;
    else
        height = std::max(
            height, static_cast<int>(G::timelineHeight(static_cast<std::int64_t>(lanes.size()))) +
                        addLane_->minimumHeight());
    scroller_->setFixedHeight(timeline_->height() +
                              scroller_->horizontalScrollBar()->sizeHint().height());
    setFixedHeight(height);
    // The menu's size hint can change while the height stays the same, and then no resize event
    // comes to move it.
    placeBigMenu();
}

void DAWLanes::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBigMenu();
}

void DAWLanes::placeBigMenu() {
    const QSize size = bigAddLane_->sizeHint();
    // QRect::bottom() is one less than y plus height, hence the 1. With the scroller ending at 60,
    // a menu 100 high and this widget 192 high, the menu lands at 60 + (192 - 60 - 100) / 2 = 76.
    const int top = scroller_->geometry().bottom() + 1;
    bigAddLane_->setGeometry(QRect(
        QPoint((width() - size.width()) / 2, top + (height() - top - size.height()) / 2), size));
    bigAddLane_->raise();
}

void DAWLanes::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset centres the 1-pixel outline on whole pixels.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(shape, Color::panelGround());
    painter.setPen(QPen(Color::cardStroke(), 1));
    painter.drawPath(shape);
}

}  // namespace cadrillo
