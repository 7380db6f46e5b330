/*
 * Paints a drum part's regions as blocks under a ruler of bars and turns pointer gestures and menu
 * items into edits of them. show copies in the song, part and machine and brings the cached hits
 * in line with the regions; painting, hit tests, labels and menus then read those copies. The
 * canvas forwards its mouse events to press, move and release, which keep the gesture in press_
 * and drag_. A drag is only a preview over the unchanged machine until release sends it to the
 * drums model. Accessible objects expose the same blocks to assistive tools.
 */
#include "app/drums/views/DrummerRegionLane.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "app/base/ElideAtWords.h"
#include "app/drums/DrumsModel.h"
#include "app/drums/views/DrummerWidgets.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/kit/SymbolIcons.h"
#include "app/parts/PartsModel.h"
#include "app/parts/PartsPlayer.h"
#include "core/drums/DrummerPlan.h"

namespace cadrillo {

namespace {

// 7/8 gives 7 * 4.0 / 8 = 3.5 quarters. A unit of zero or less counts as four quarters instead of
// dividing by it.
double quartersPerBar(TimeSignature meter) {
    return meter.unit > 0 ? meter.beats * 4.0 / meter.unit : 4.0;
}

// Null when the region's pattern is not found or has no drummer settings. Otherwise the pointer
// leads into the pattern itself, not to a copy, so it must not outlive it. The index has to be in
// range.
const DrummerSettings* settingsOf(const DrumMachine& machine, std::size_t index) {
    const DrumPattern* pattern = machine.pattern(machine.regions[index].pattern);
    return pattern && pattern->drummer ? &*pattern->drummer : nullptr;
}

}  // namespace

namespace {

// One region's block to assistive tools: a button, selected when the region is.
class BlockAccessible : public QAccessibleInterface {
  public:
    BlockAccessible(DrummerRegionLane* lane, int index) : lane_(lane), index_(index) {}

    // Assistive tools can hold a block after its region or the whole lane is gone, so both are
    // tested on each call. The lane's own functions index without a range check, which is why
    // state, text and rect ask this first.
    bool isValid() const override {
        return lane_ && index_ < static_cast<int>(lane_->regionCount());
    }
    // A block is only painted, so there is no QObject behind it to return; its place in the tree
    // comes from parent alone.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return lane_ ? QAccessible::queryAccessibleInterface(lane_->canvas()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.selectable = true;
        state.selected = isValid() && lane_->regionSelected(index_);
        return state;
    }
    void setText(QAccessible::Text, const QString&) override {}
    QString text(QAccessible::Text which) const override {
        return which == QAccessible::Name && isValid() ? lane_->regionLabel(index_) : QString();
    }
    // regionRect answers in canvas coordinates, while accessibility wants screen ones. The
    // rectangle is widened to whole pixels before it is mapped.
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect box = lane_->regionRect(index_).toAlignedRect();
        return {lane_->canvas()->mapToGlobal(box.topLeft()), box.size()};
    }

  private:
    QPointer<DrummerRegionLane> lane_;
    int index_;
};

// The lane's blocks as children of its canvas.
class CanvasAccessible : public QAccessibleWidget {
  public:
    CanvasAccessible(QWidget* canvas, DrummerRegionLane* lane)
        : QAccessibleWidget(canvas, QAccessible::Grouping), lane_(lane) {}
    // The blocks were registered with Qt under ids, so they are taken out of its registry here.
    // Otherwise they would outlast the canvas they belong to.
    ~CanvasAccessible() override {
        for (const auto& [index, id] : blocks_)
            QAccessible::deleteAccessibleInterface(id);
    }
    int childCount() const override { return lane_ ? static_cast<int>(lane_->regionCount()) : 0; }
    // Blocks are made on first request and kept by index, so repeated requests get the same
    // interface. An index past the present count gives null even if a block for it was made
    // earlier.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        auto found = blocks_.find(index);
        if (found == blocks_.end())
            found = blocks_
                        .emplace(index, QAccessible::registerAccessibleInterface(
                                            new BlockAccessible(lane_, index)))
                        .first;
        return QAccessible::accessibleInterface(found->second);
    }
    // Only blocks already handed out by child can be found here; anything else gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (const auto& [index, id] : blocks_)
            if (QAccessible::accessibleInterface(id) == child) return index;
        return -1;
    }

  private:
    QPointer<DrummerRegionLane> lane_;
    // Mutable because child is const in the interface but fills this map as it goes.
    mutable std::map<int, QAccessible::Id> blocks_;
};

}  // namespace

// The lane's one painted widget; it hands its pointer events to the lane.
class DrummerRegionLane::Canvas : public QWidget {
  public:
    explicit Canvas(DrummerRegionLane* lane) : QWidget(lane), lane_(lane) {
        // Without tracking, move events would come only while a button is held, and hover could
        // not change the cursor.
        setMouseTracking(true);
        setAccessibleName(QStringLiteral("Drummer regions"));
    }

    static QAccessibleInterface* accessible(const QString& name, QObject* object) {
        // The canvas has no meta-object of its own: it is asked for as a plain widget.
        if (name != QLatin1String("QWidget")) return nullptr;
        // Other plain widgets arrive under the same name, so the cast picks out the canvas.
        // Returning null leaves the object to Qt's other factories.
        if (auto* canvas = dynamic_cast<Canvas*>(object))
            return new CanvasAccessible(canvas, canvas->lane_);
        return nullptr;
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        lane_->paintLane(painter);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) lane_->press(event->position());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // A move event reports no single button, so the held buttons are tested to tell a drag
        // from a hover.
        if (event->buttons() & Qt::LeftButton)
            lane_->move(event->position());
        else
            lane_->hover(event->position());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            lane_->release(event->position(), event->modifiers());
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        const auto index = lane_->regionAt(event->pos());
        if (!index) return;
        QMenu* menu = lane_->regionMenu(*index);
        // popup returns at once, so no code here is left to delete the menu; it deletes itself
        // when closed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }

  private:
    DrummerRegionLane* lane_;
};

DrummerRegionLane::DrummerRegionLane(const ViewEnvironment& environment, QWidget* parent)
    : QScrollArea(parent), environment_(environment) {
    // The factory list belongs to the whole process, so the static local installs this one once
    // however many lanes are built.
    [[maybe_unused]] static const bool accessible = [] {
        QAccessible::installFactory(Canvas::accessible);
        return true;
    }();
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // show sizes the canvas by the number of bars, and the scroll area must not stretch it to the
    // viewport.
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    setAccessibleName(QStringLiteral("Drummer regions"));
    canvas_ = new Canvas(this);
    setWidget(canvas_);
    // As a child of the canvas, the button scrolls along with the blocks it follows.
    add_ = new QToolButton(canvas_);
    add_->setAutoRaise(true);
    add_->setFixedSize(30, 30);
    add_->setIcon(SymbolIcons::icon("plus", 13, Color::ink()));
    add_->setToolTip(
        QStringLiteral("Add the next region (a copy of the last one's settings, 8 bars)"));
    add_->setAccessibleName(QStringLiteral("Add region"));
    add_->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 15px; }")
                            .arg(Color::surface().name()));
    connect(add_, &QToolButton::clicked, this,
            [this] { environment_.drums->regions().addRegion(part_, song_, std::nullopt); });
    ticker_ = new QTimer(this);
    ticker_->setInterval(playingRedrawMilliseconds);
    connect(ticker_, &QTimer::timeout, canvas_, qOverload<>(&QWidget::update));
    setFixedHeight(static_cast<int>(laneHeight) + 6 + 14);
    Color::followTone(canvas_);
}

// A region whose pattern is not found counts as one bar, so it still has a block to show and
// click.
std::int64_t DrummerRegionLane::regionLength(const DrumMachine& machine, std::size_t index) {
    const DrumPattern* pattern = machine.pattern(machine.regions[index].pattern);
    return pattern ? pattern->bars : 1;
}

// Takes the furthest end over all regions, so their order does not matter. Without regions it is
// 0.
std::int64_t DrummerRegionLane::lastEnd(const DrumMachine& machine) {
    std::int64_t end = 0;
    for (std::size_t i = 0; i < machine.regions.size(); ++i)
        end = std::max(end, machine.regions[i].start + regionLength(machine, i));
    return end;
}

// Leaves at least 8 free bars after the last region: an end at bar 20 still shows 32 bars, an end
// at 30 shows 38.
std::int64_t DrummerRegionLane::shownBars(const DrumMachine& machine) {
    return std::max<std::int64_t>(32, lastEnd(machine) + 8);
}

// The block starts 1 pixel in and is 2 narrower than its bars, which leaves a gap of 2 between
// neighbours. It does not get narrower than 8.
QRectF DrummerRegionLane::blockRect(std::int64_t start, std::int64_t bars) {
    return {barWidth * static_cast<double>(start) + 1, blockTop,
            std::max(8.0, barWidth * static_cast<double>(bars) - 2), blockHeight};
}

QPointF DrummerRegionLane::addButtonOrigin(const DrumMachine& machine) {
    return {barWidth * static_cast<double>(lastEnd(machine)) + 6, 32};
}

// Rounds to the nearest bar, with halves going away from zero: a drag of 1.5 bars counts as 2, and
// one of -1.5 as -2.
std::int64_t DrummerRegionLane::barsMoved(double dx) {
    return static_cast<std::int64_t>(std::round(dx / barWidth));
}

// Places one hit inside a block: kick at the bottom, snare, clap and side stick in the middle, the
// rest on top. In an area 30 high a tick is 30 / 3 - 2 = 8 high, and its top lies at 22, 11 or 0.
DrummerRegionLane::Tick DrummerRegionLane::tick(const DrummerHit& hit, QSizeF area,
                                                double quarters) {
    const double h = std::max(2.0, area.height() / 3 - 2);
    const double usable = area.height() - h;
    double row = 0;
    if (hit.voice == DrumVoice::kick)
        row = 1;
    else if (hit.voice == DrumVoice::snare || hit.voice == DrumVoice::clap ||
             hit.voice == DrumVoice::sideStick)
        row = 0.5;
    // The lower bound keeps the division below defined for a region of no length. Opacity runs
    // from 0.35 at velocity 0 to 1.0 at 127.
    const double length = std::max(0.001, quarters);
    return {QRectF(area.width() * hit.position.value() / length, row * usable, 1.5, h),
            hit.velocity * 0.65 / 127 + 0.35};
}

// The playhead's bar has to lie strictly inside the region, or one side of the split would be
// empty. A region of 4 bars from bar 4 can be split at 5, 6 and 7, but not at 4 or 8.
std::optional<std::int64_t> DrummerRegionLane::playheadSplit(
    std::int64_t start, std::int64_t bars, std::optional<std::int64_t> playheadBar) {
    if (playheadBar && start < *playheadBar && *playheadBar < start + bars) return playheadBar;
    return std::nullopt;
}

void DrummerRegionLane::show(const SongNode& song, const InstrumentPart& part,
                             const DrumMachine& machine) {
    song_ = song;
    part_ = part;
    machine_ = machine;
    const TimeSignature meter = song_.meta.timeSignature;
    const QColor tint = PageAccent::of(this);
    std::vector<RegionHits> next;
    // One entry is made per region, with or without drummer settings, so hits_ and the machine's
    // regions share their indices. paintLane relies on that.
    for (std::size_t i = 0; i < machine_.regions.size(); ++i) {
        RegionHits entry;
        if (const DrummerSettings* settings = settingsOf(machine_, i)) entry.settings = *settings;
        entry.bars = regionLength(machine_, i);
        entry.context = machine_.regionContext(static_cast<std::int64_t>(i), meter);
        entry.meter = meter;
        entry.tint = tint;
        // The old entries are searched by their inputs instead of by index, so a region whose
        // number has changed can still reuse its hits.
        const auto cached = std::find_if(hits_.begin(), hits_.end(), [&](const RegionHits& old) {
            return old.sameInputs(entry);
        });
        if (cached != hits_.end()) {
            // Copied, not moved, because several regions with equal inputs may find the same old
            // entry.
            entry.hits = cached->hits;
        } else if (entry.settings) {
            entry.hits =
                Drummer::hits(*entry.settings, entry.bars, meter.beats, meter.unit, entry.context);
            ++hitsBuilt_;
        }
        next.push_back(std::move(entry));
    }
    // Replaced only after the loop, since each region searches the old list.
    hits_ = std::move(next);
    canvas_->setFixedSize(static_cast<int>(barWidth * static_cast<double>(shownBars(machine_))),
                          static_cast<int>(laneHeight));
    add_->move(addButtonOrigin(machine_).toPoint());
    if (environment_.parts->playing())
        ticker_->start();
    else
        ticker_->stop();
    canvas_->update();
}

// The position is in quarters and the result is a bar counted from 0. At 9.5 quarters in 4/4 it is
// 9.5 / 4 = 2.375, cut to 2, which the menu shows as bar 3.
std::optional<std::int64_t> DrummerRegionLane::playheadBar() const {
    const auto position = environment_.parts->player().playPosition(part_, song_);
    if (!position) return std::nullopt;
    return static_cast<std::int64_t>(position->value() / quartersPerBar(song_.meta.timeSignature));
}

// A dragged region is tested where its preview lies. Where blocks overlap, the one with the lower
// index wins.
std::optional<std::int64_t> DrummerRegionLane::regionAt(QPointF point) const {
    for (std::size_t i = 0; i < machine_.regions.size(); ++i) {
        std::int64_t start = machine_.regions[i].start;
        std::int64_t bars = regionLength(machine_, i);
        if (drag_ && drag_->index == static_cast<std::int64_t>(i)) {
            start = drag_->start;
            bars = drag_->bars;
        }
        if (blockRect(start, bars).contains(point)) return static_cast<std::int64_t>(i);
    }
    return std::nullopt;
}

// Follows the preview during a drag. The index is not checked, so callers must pass a region that
// exists.
QRectF DrummerRegionLane::regionRect(std::int64_t index) const {
    const auto i = static_cast<std::size_t>(index);
    if (drag_ && drag_->index == index) return blockRect(drag_->start, drag_->bars);
    return blockRect(machine_.regions[i].start, regionLength(machine_, i));
}

QString DrummerRegionLane::regionLabel(std::int64_t index) const {
    const auto i = static_cast<std::size_t>(index);
    const DrummerSettings* settings = settingsOf(machine_, i);
    const std::int64_t bars =
        drag_ && drag_->index == index ? drag_->bars : regionLength(machine_, i);
    return QStringLiteral("Region at bar %1, %2 %3, %4")
        .arg(machine_.regions[i].start + 1)
        .arg(bars)
        .arg(bars == 1 ? QStringLiteral("bar") : QStringLiteral("bars"))
        .arg(settings ? DrummerWidgets::text(displayName(settings->style)) : QString());
}

bool DrummerRegionLane::regionSelected(std::int64_t index) const {
    return environment_.drums->selectedRegionIndices(part_, song_).contains(index);
}

// Leaves the selection as it is when the region already belongs to it, so a menu command then acts
// on all selected regions. Otherwise the region becomes the selection on its own.
void DrummerRegionLane::ensureSelected(std::int64_t index) {
    DrumsModel& drums = *environment_.drums;
    if (drums.selectedRegionIndices(part_, song_).contains(index)) return;
    drums.regions().selectRegion(index, part_, song_, false);
}

void DrummerRegionLane::commit(const char* name, const std::function<void(DrumMachine&)>& edit) {
    environment_.drums->change(part_, song_, name, edit);
}

QMenu* DrummerRegionLane::regionMenu(std::int64_t i) {
    auto* menu = new QMenu(this);
    const auto index = static_cast<std::size_t>(i);
    // An index out of range still gives a menu, though an empty one, so the caller can use the
    // result without a null test.
    if (index >= machine_.regions.size()) return menu;
    const std::int64_t start = machine_.regions[index].start;
    const std::int64_t length = regionLength(machine_, index);
    // The part and song as the lane shows them when the item is chosen: the changes go by
    // the part's id, so a save that replaces the song under them loses nothing.
    DrumRegions& regions = environment_.drums->regions();
    connect(menu->addAction(QStringLiteral("Add Region After")), &QAction::triggered, this,
            [this, &regions, i] { regions.addRegion(part_, song_, i); });
    connect(menu->addAction(QStringLiteral("Duplicate")), &QAction::triggered, this,
            [this, &regions, i] { regions.duplicateRegion(part_, song_, i); });
    QAction* half = menu->addAction(QStringLiteral("Split in Half"));
    // Half of one bar is 0 in whole numbers, which would put the split on the region's own start.
    // Five bars from bar 4 split at 4 + 5 / 2 = 6, into two and three bars.
    half->setEnabled(length >= 2);
    connect(half, &QAction::triggered, this, [this, &regions, i, bar = start + length / 2] {
        regions.splitRegion(part_, song_, i, bar);
    });
    // The split bar is fixed when the menu is built, so the item does what its text says even if
    // the playhead moves on while the menu is open.
    if (const auto p = playheadSplit(start, length, playheadBar()))
        connect(menu->addAction(QStringLiteral("Split at Playhead (Bar %1)").arg(*p + 1)),
                &QAction::triggered, this,
                [this, &regions, i, bar = *p] { regions.splitRegion(part_, song_, i, bar); });
    QMenu* lengths = menu->addMenu(QStringLiteral("Length"));
    for (const std::int64_t n : {1, 2, 4, 8, 12, 16, 24, 32}) {
        QAction* item =
            lengths->addAction(QStringLiteral("%1 %2").arg(n).arg(n == 1 ? "bar" : "bars"));
        item->setCheckable(true);
        item->setChecked(n == length);
        connect(item, &QAction::triggered, this, [this, i, start, n] {
            commit("Resize Region", [=](DrumMachine& m) { m.setRegion(i, start, n); });
        });
    }
    menu->addSeparator();
    // This command and the two below work on the selection, so the clicked region has to be in it
    // first.
    connect(menu->addAction(QStringLiteral("Regenerate")), &QAction::triggered, this, [this, i] {
        ensureSelected(i);
        environment_.drums->regions().regenerateRegions(
            part_, song_, "Regenerate", environment_.drums->selectedRegionIndices(part_, song_));
    });
    connect(menu->addAction(QStringLiteral("Convert to Piano Roll")), &QAction::triggered, this,
            [this, i] {
                ensureSelected(i);
                environment_.drums->regions().convertSelectedRegions(part_, song_);
            });
    menu->addSeparator();
    QAction* remove = menu->addAction(QStringLiteral("Delete"));
    remove->setEnabled(machine_.regions.size() >= 2);
    connect(remove, &QAction::triggered, this, [this, i] {
        ensureSelected(i);
        environment_.drums->regions().deleteSelectedRegions(part_, song_);
    });
    return menu;
}

// Decides from the pressed spot whether the gesture moves the block or pulls one of its edges. The
// leading edge is tested first and wins where both handles cover the spot. A press beside the
// blocks leaves press_ empty, and move and release then do nothing.
void DrummerRegionLane::press(QPointF point) {
    const auto index = regionAt(point);
    if (!index) return;
    const QRectF block = blockRect(machine_.regions[static_cast<std::size_t>(*index)].start,
                                   regionLength(machine_, static_cast<std::size_t>(*index)));
    Grip grip = Grip::move;
    if (point.x() < block.left() + handleWidth)
        grip = Grip::leading;
    else if (point.x() >= block.right() - handleWidth)
        grip = Grip::trailing;
    press_ = Press{*index, grip, point};
}

void DrummerRegionLane::move(QPointF point) {
    if (!press_) return;
    const double dx = point.x() - press_->at.x();
    const double dy = point.y() - press_->at.y();
    // A press has to travel 4 pixels to move a block, or 2 to pull an edge, before it stops being
    // a click. Once passed, the limit is not tested again, so returning to the start remains a
    // drag.
    const double minimum = press_->grip == Grip::move ? 4 : 2;
    if (!press_->dragging && std::hypot(dx, dy) < minimum) return;
    press_->dragging = true;
    const auto index = static_cast<std::size_t>(press_->index);
    const std::int64_t start = machine_.regions[index].start;
    const std::int64_t length = regionLength(machine_, index);
    // Measured from the press and not from the last event, so rounding errors do not add up along
    // the way.
    const std::int64_t d = barsMoved(dx);
    switch (press_->grip) {
        case Grip::move:
            drag_ = Drag{press_->index, std::max<std::int64_t>(0, start + d), length};
            break;
        case Grip::leading: {
            const std::int64_t end = start + length;
            // The end stays put and at least one bar remains. For a region of 4 bars from bar 4,
            // pulling 6 bars right gives start 7 and length 1; pulling 6 left stops at bar 0 with
            // length 8.
            const std::int64_t s = std::min(end - 1, std::max<std::int64_t>(0, start + d));
            drag_ = Drag{press_->index, s, end - s};
            break;
        }
        case Grip::trailing:
            // Pulling a 4-bar region's end 6 bars to the left leaves one bar, not -2.
            drag_ = Drag{press_->index, start, std::max<std::int64_t>(1, length + d)};
            break;
    }
    canvas_->update();
}

void DrummerRegionLane::release(QPointF, Qt::KeyboardModifiers modifiers) {
    if (!press_) return;
    // The gesture is copied and cleared before the model is called, so whatever the change sets
    // off finds no drag in progress and shows the regions as stored.
    const Press done = *press_;
    press_.reset();
    const auto drag = drag_;
    drag_.reset();
    canvas_->update();
    // A press that never became a drag is a click: it selects the region, and Shift or Control
    // extends the selection.
    if (!done.dragging) {
        const bool extend = modifiers & (Qt::ShiftModifier | Qt::ControlModifier);
        environment_.drums->regions().selectRegion(done.index, part_, song_, extend);
        return;
    }
    if (!drag) return;
    const auto index = static_cast<std::size_t>(drag->index);
    // show may have replaced the machine while the button was held, so the index is tested again.
    if (index >= machine_.regions.size()) return;
    switch (done.grip) {
        case Grip::move:
            // A block dropped back on its own bar makes no change and so no step.
            if (drag->start != machine_.regions[index].start)
                commit("Move Region",
                       [&](DrumMachine& m) { m.moveRegion(drag->index, drag->start); });
            break;
        case Grip::leading:
            commit("Resize Region",
                   [&](DrumMachine& m) { m.resizeRegionStart(drag->index, drag->start); });
            break;
        case Grip::trailing:
            commit("Resize Region",
                   [&](DrumMachine& m) { m.setRegion(drag->index, drag->start, drag->bars); });
            break;
    }
}

// Uses the same edge tests as press, so the resize cursor appears just where a press would pull an
// edge.
void DrummerRegionLane::hover(QPointF point) {
    const auto index = regionAt(point);
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (index) {
        const auto i = static_cast<std::size_t>(*index);
        const QRectF block = blockRect(machine_.regions[i].start, regionLength(machine_, i));
        if (point.x() < block.left() + handleWidth || point.x() >= block.right() - handleWidth)
            shape = Qt::SizeHorCursor;
    }
    canvas_->setCursor(shape);
}

void DrummerRegionLane::paintLane(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    const std::int64_t bars = shownBars(machine_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Color::inkTone(0.09));
    // Every fourth bar gets a taller line, and the loop runs to bars inclusive to draw the closing
    // one. The numbers below stand at the same fourth bars and count from one: 1, 5, 9.
    for (std::int64_t i = 0; i <= bars; ++i) {
        const double top = i % 4 == 0 ? 4 : 10;
        painter.drawRect(QRectF(barWidth * static_cast<double>(i), top, 1, rulerHeight - top));
    }
    painter.setFont(Font::text(Font::footnote));
    painter.setPen(Color::mutedInk());
    for (std::int64_t i = 0; i < bars; i += 4)
        painter.drawText(QPointF(barWidth * static_cast<double>(i) + 3, 7 + 8),
                         QString::number(i + 1));

    const QColor accent = PageAccent::of(this);
    const std::set<std::int64_t> selected =
        machine_.hasRegions() ? environment_.drums->selectedRegionIndices(part_, song_)
                              : std::set<std::int64_t>{};
    const double q = quartersPerBar(song_.meta.timeSignature);
    // One slot per region, emptied at each paint and filled below with the title as it was really
    // drawn.
    titlesDrawn_.assign(machine_.regions.size(), QString());
    for (std::size_t i = 0; i < machine_.regions.size(); ++i) {
        std::int64_t start = machine_.regions[i].start;
        std::int64_t length = regionLength(machine_, i);
        if (drag_ && drag_->index == static_cast<std::int64_t>(i)) {
            start = drag_->start;
            length = drag_->bars;
        }
        const QRectF block = blockRect(start, length);
        const bool on = selected.contains(static_cast<std::int64_t>(i));
        QPainterPath shape;
        shape.addRoundedRect(block, 10, 10);
        QColor fill = accent;
        fill.setAlphaF(on ? 0.3f : 0.14f);
        painter.fillPath(shape, fill);
        const RegionHits& hits = hits_[i];
        if (hits.settings) {
            // The ticks keep to the part of the block below the title, which takes the top 22
            // pixels.
            const QRectF area = block.adjusted(4, 22, -4, -5);
            painter.save();
            // Clipping keeps ticks inside the rounded corners; the save and restore around it stop
            // the clip from reaching the outline and the next block.
            painter.setClipPath(shape);
            for (const DrummerHit& hit : hits.hits) {
                // Scaled by the stored number of bars and not by the dragged length, so during a
                // resize the hits stretch or squeeze with the block until the change is made.
                const Tick t = tick(hit, area.size(), q * static_cast<double>(hits.bars));
                QColor colour = accent;
                colour.setAlphaF(static_cast<float>(t.opacity));
                painter.fillRect(t.rect.translated(area.topLeft()), colour);
            }
            painter.restore();
        }
        const DrummerSettings* settings = settingsOf(machine_, i);
        QString title = QStringLiteral("Steps");
        // A style name stored in the settings goes before the style's own display name. Regions
        // without drummer settings keep "Steps".
        if (settings)
            title = settings->styleName ? QString::fromStdString(*settings->styleName)
                                        : DrummerWidgets::text(displayName(settings->style));
        painter.setFont(Font::text(Font::caption, Font::bold));
        painter.setPen(Color::ink());
        QRectF titleBox = block.adjusted(7, 5, -7, 0);
        const bool manual = settings && settings->manual;
        const QFontMetricsF metrics(painter.font(), painter.device());
        // Whole words, then "…", so a name is not cut to a few letters that read as another.
        QString shown = elideAtWords(title, metrics, titleBox.width() - (manual ? handRoom : 0.0));
        if (shown.isEmpty()) {
            // A block too short for a whole word (a one-bar region) still names its groove:
            // its first letters, marked as cut, closer to the edges.
            titleBox = block.adjusted(3, 5, -3, 0);
            shown = metrics.elidedText(title, Qt::ElideRight,
                                       titleBox.width() - (manual ? handRoom : 0.0));
        }
        titlesDrawn_[i] = shown;
        painter.save();
        painter.setClipPath(shape);
        painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignTop, shown);
        if (manual) {
            // The hand sign follows the title by 4 pixels, or stands at the left edge when not
            // even one letter fitted.
            const double after = shown.isEmpty() ? 0 : metrics.horizontalAdvance(shown) + 4;
            painter.drawPixmap(QPointF(titleBox.left() + after, titleBox.top() + 2),
                               SymbolIcons::symbol("hand.point.up.left", 9, Color::ink(), 2));
        }
        painter.restore();
        QColor outline = accent;
        outline.setAlphaF(on ? 1.0f : 0.35f);
        const double width = on ? 2 : 1;
        painter.setPen(QPen(outline, width));
        painter.setBrush(Qt::NoBrush);
        // A pen is drawn centred on its path, so the outline is inset by half its width to stay
        // within the block: 1 pixel for a selected region, 0.5 for others.
        painter.drawRoundedRect(block.adjusted(width / 2, width / 2, -width / 2, -width / 2), 10,
                                10);
        // The outline's pen must not stay set, or the playhead drawn after the loop would get a
        // border.
        painter.setPen(Qt::NoPen);
    }
    // Drawn last so that it lies over the ruler, and only as high as the ruler. In 4/4, position 6
    // falls at 6 / 4 = 1.5 bar widths.
    if (const auto position = environment_.parts->player().playPosition(part_, song_)) {
        painter.setBrush(Color::inkTone(0.8));
        painter.drawRect(QRectF(position->value() / q * barWidth, 0, 1.5, rulerHeight));
    }
}

}  // namespace cadrillo
