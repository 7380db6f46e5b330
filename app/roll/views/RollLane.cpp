/*
 * Shows and edits the notes' velocities, or the events of one controller, along the roll's time
 * axis. The display's lane kind chooses between the two, both in painting and in a drag. The Area
 * passes the drag's start and present points to the lane, which turns them into an edit. Until the
 * release that edit is only a preview in the roll's gesture, which painting prefers to the host's
 * data; the release clears the preview and commits. Signals of the roll and the host lead to
 * refresh(), which relabels the lane and repaints it.
 */
#include "app/roll/views/RollLane.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/DarkScheme.h"
#include "app/kit/PageAccent.h"
#include "app/kit/SymbolIcons.h"
#include "app/roll/RollController.h"
#include "core/editing/ControllerEditing.h"
#include "core/editing/NoteVelocity.h"

namespace cadrillo {

namespace {

constexpr double knobRadius = 3.5;

double maxOf(const std::optional<ControllerKind>& kind) {
    return kind ? double(kind->valueRange().highest) : 127.0;
}

}  // namespace

// The drawing area: paints the lane and hands its drags to the lane.
class RollLane::Area : public QWidget {
  public:
    Area(RollLane& lane, RollController& roll) : QWidget(&lane), lane_(lane), roll_(roll) {}

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        down_ = true;
        start_ = event->position();
        // A press already counts as a drag of no length, so a plain click can set a value too.
        lane_.dragChanged(start_, start_);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (down_) lane_.dragChanged(start_, event->position());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Releasing another button does not end a drag that the left one began.
        if (event->button() != Qt::LeftButton || !down_) return;
        down_ = false;
        lane_.dragEnded(start_, event->position());
    }

  private:
    // Leaves 4 pixels free above and below: 0 lies at h - 4 and the highest value at 4. In an area
    // 72 high, velocity 127 gives 68 - 64 = 4. RollLane::value() uses the same margins the other
    // way round, so change them in both.
    double y(double value, const std::optional<ControllerKind>& kind) const {
        const double h = height();
        return (h - 4) - (h - 8) * value / maxOf(kind);
    }
    // With quarters 40 wide and the view scrolled by 100, quarter 5 lies at 200 - 100 = 100.
    // pick() repeats this sum and must agree with it for a drag to take the bar under the pointer.
    double x(double quarters) const {
        return quarters * roll_.zoom().quarterWidth() - roll_.zoom().viewport().x;
    }

    RollLane& lane_;
    RollController& roll_;
    bool down_ = false;
    QPointF start_;
};

void RollLane::Area::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    painter.fillRect(rect(), QColor::fromRgbF(0.07f, 0.07f, 0.07f));
    const QColor accent = PageAccent::of(this);
    const auto& kind = roll_.display().laneKind();
    if (!kind) {
        painter.fillRect(QRectF(0, y(64, kind), w, 0.5), QColor::fromRgbF(1, 1, 1, 0.08f));
        // Notes and selection must come from the same source, as the selection holds indices into
        // the notes.
        const auto& preview = roll_.gesture().preview();
        const auto& notes = preview ? preview->notes : roll_.host().notes();
        const NoteSelection& selection = preview ? preview->selection : roll_.host().selection();
        for (std::size_t i = 0; i < notes.size(); ++i) {
            const PartNote& note = notes[i];
            if (note.muted) continue;
            // A note on the part's first instant would have half its bar cut off at the edge.
            const double nx = std::max(x(note.start.value()), x(0) + knobRadius);
            // The margin of 6 exceeds the knob's radius, so a knob partly past an edge is still
            // drawn.
            if (!(-6 < nx && nx < w + 6)) continue;
            QColor c = roll_.display().colorByVelocity()
                           ? Color::fromRGB(NoteVelocity::color(note.velocity))
                           : accent;
            const bool selected = selection.contains(static_cast<std::int64_t>(i));
            const double ny = y(note.velocity, kind);
            QColor bar = c;
            bar.setAlphaF(selected ? 1.0f : 0.6f);
            painter.fillRect(QRectF(nx - 1, ny, 2, (h - 4) - ny), bar);
            painter.setPen(Qt::NoPen);
            painter.setBrush(selected ? QColor(Qt::white) : c);
            painter.drawEllipse(
                QRectF(nx - knobRadius, ny - knobRadius, 2 * knobRadius, 2 * knobRadius));
        }
        return;
    }
    if (const auto centre = kind->neutralValue())
        painter.fillRect(QRectF(0, y(double(*centre), kind), w, 0.5),
                         QColor::fromRgbF(1, 1, 1, 0.12f));
    std::vector<ControllerEvent> events;
    // The preview is a whole event list made from the stored one, so both need the same filter by
    // kind.
    for (const ControllerEvent& event : roll_.gesture().lanePreview()
                                            ? *roll_.gesture().lanePreview()
                                            : roll_.host().partSettings().controllers())
        if (event.kind == *kind) events.push_back(event);
    // The line is drawn from one event to the next and needs them in time order; events at one
    // position keep their list order.
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
        return a.position.value() < b.position.value();
    });
    if (events.empty()) {
        QColor muted = Color::mutedInk();
        muted.setAlphaF(0.7f);
        painter.setPen(muted);
        painter.setFont(Font::text(Font::footnote));
        painter.drawText(
            rect(), Qt::AlignCenter,
            QStringLiteral("Drag to ") + QString::fromStdString(kind->label()).toLower());
        return;
    }
    QPainterPath line;
    // A value holds until the next event and then jumps. Value 20 at x 10 and 90 at x 50 give a
    // level line from 10 to 50, a vertical one to the height of 90, and a level one to the right
    // edge.
    for (std::size_t k = 0; k < events.size(); ++k) {
        const QPointF at(x(events[k].position.value()), y(double(events[k].value), kind));
        if (k == 0) line.moveTo(at);
        const bool last = k + 1 == events.size();
        const double until = last ? w : x(events[k + 1].position.value());
        // A last event beyond the right edge gets no tail, which would run backwards to w.
        if (!last || at.x() < w) line.lineTo(until, at.y());
        if (!last)
            line.lineTo(x(events[k + 1].position.value()), y(double(events[k + 1].value), kind));
    }
    QColor stroke = accent;
    stroke.setAlphaF(0.85f);
    painter.strokePath(line, QPen(stroke, 1.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    for (const ControllerEvent& event : events) {
        const double ex = x(event.position.value());
        if (-4 < ex && ex < w + 4)
            painter.drawEllipse(QRectF(ex - 2.5, y(double(event.value), kind) - 2.5, 5, 5));
    }
}

// Only the cc case goes on to the controller number; one without a short name here shows its
// number, 74 as "CC74".
QString RollLane::shortName(const std::optional<ControllerKind>& kind) {
    if (!kind) return QStringLiteral("VEL");
    switch (kind->kind) {
        case ControllerKind::Case::pitchBend:
            return QStringLiteral("BEND");
        case ControllerKind::Case::channelPressure:
            return QStringLiteral("AT");
        case ControllerKind::Case::cc:
            break;
    }
    switch (kind->controller) {
        case 1:
            return QStringLiteral("MOD");
        case 64:
            return QStringLiteral("SUS");
        case 11:
            return QStringLiteral("EXPR");
        case 7:
            return QStringLiteral("VOL");
        case 10:
            return QStringLiteral("PAN");
        default:
            return QStringLiteral("CC%1").arg(kind->controller);
    }
}

// Turns a height in the area into a value, rounded and clamped, so a drag past an edge stays at
// the limit. For velocity with h 72, y 36 gives 32 / 64 * 127 = 63.5, rounded to 64; y 68 gives 0,
// raised to 1.
std::int64_t RollLane::value(const std::optional<ControllerKind>& kind, double y, double h) {
    const auto range = kind ? kind->valueRange() : ControllerKind::ValueRange{1, 127};
    if (!kind) {
        const double v = std::round((h - 4 - y) / (h - 8) * 127);
        return std::clamp<std::int64_t>(static_cast<std::int64_t>(v), 1, 127);
    }
    // Takes the share of the height from the range's width: for a range of 0 to 100 with h 72, y
    // 52 gives 16 / 64 * 100 = 25.
    const double v = double(range.lowest) + std::round((h - 4 - y) / std::max(h - 8, 1.0) *
                                                       double(range.highest - range.lowest));
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(v), range.lowest, range.highest);
}

RollLane::RollLane(RollController& roll, QWidget* parent) : QWidget(parent), roll_(roll) {
    setFixedHeight(laneHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* header = new QWidget(this);
    header->setFixedWidth(headerWidth);
    // Without it the header would not paint the window colour set below.
    header->setAutoFillBackground(true);
    QPalette palette = header->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(0.12f, 0.12f, 0.12f));
    header->setPalette(palette);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addStretch();
    menuButton_ = new QToolButton(header);
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    menuButton_->setAutoRaise(true);
    hideMenuIndicator(menuButton_);
    QFont face = Font::text(9, Font::bold);
    face.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    menuButton_->setFont(face);
    menuButton_->setToolTip(QStringLiteral("Which lane: velocity or a controller"));
    auto* menu = new QMenu(menuButton_);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // Built afresh at each opening, because the entries depend on the host and the lane shown;
        // clear() also deletes the old actions that the menu owns.
        menu->clear();
        QAction* velocity = menu->addAction(QStringLiteral("Velocity"));
        connect(velocity, &QAction::triggered, this,
                [this] { roll_.display().setLaneKind(std::nullopt); });
        if (roll_.host().partSettings().isSongPart())
            for (const ControllerKind& kind : ControllerKind::common()) {
                QAction* item = menu->addAction(QString::fromStdString(kind.label()));
                // The kind is copied, since the handler runs long after the loop's reference is
                // gone.
                connect(item, &QAction::triggered, this,
                        [this, kind] { roll_.display().setLaneKind(kind); });
            }
        menu->addSeparator();
        QAction* clear = menu->addAction(QStringLiteral("Clear Lane"));
        clear->setEnabled(roll_.display().laneKind().has_value());
        connect(clear, &QAction::triggered, this,
                [this] { roll_.perform(RollCommand::of(RollCommand::Case::clearLane)); });
    });
    menuButton_->setMenu(menu);
    column->addWidget(menuButton_, 0, Qt::AlignHCenter);
    auto* chevrons = new QHBoxLayout;
    chevrons->setSpacing(6);
    previous_ = new QToolButton(header);
    previous_->setAccessibleName(QStringLiteral("Previous lane"));
    next_ = new QToolButton(header);
    next_->setAccessibleName(QStringLiteral("Next lane"));
    for (auto [button, symbol, step] :
         {std::tuple{previous_, "chevron.up", -1}, std::tuple{next_, "chevron.down", 1}}) {
        button->setAutoRaise(true);
        button->setIcon(SymbolIcons::icon(symbol, 9, Color::mutedInk()));
        button->setIconSize(QSize(9, 9));
        const int by = step;
        connect(button, &QToolButton::clicked, this,
                [this, by] { roll_.perform(RollCommand::cycleLane(by)); });
        chevrons->addWidget(button);
    }
    column->addLayout(chevrons);
    column->addStretch();
    row->addWidget(header);
    area_ = new Area(*this, roll_);
    row->addWidget(area_, 1);
    setAccessibleName(QStringLiteral("Velocity lane"));

    // Bars and events are placed by zoom and scroll, so those repaint the lane just as changed
    // data does.
    for (auto signal : {&RollController::displayChanged, &RollController::gestureChanged,
                        &RollController::zoomChanged, &RollController::scrollChanged})
        connect(&roll_, signal, this, &RollLane::refresh);
    for (auto signal :
         {&RollHost::notesChanged, &RollHost::selectionChanged, &RollHost::controllersChanged})
        connect(&roll_.host(), signal, this, &RollLane::refresh);
    // Uses the menu button and the area, so it must come after both are made.
    refresh();
}

QWidget* RollLane::area() const {
    return area_;
}

void RollLane::refresh() {
    const auto& kind = roll_.display().laneKind();
    menuButton_->setText(shortName(kind));
    Color::setTextColor(menuButton_, Color::mutedInk());
    setAccessibleName((kind ? QString::fromStdString(kind->label()) : QStringLiteral("Velocity")) +
                      QStringLiteral(" lane"));
    // Only schedules a repaint, so several signals in a row can share one painting.
    area_->update();
}

// Finds the note whose start is nearest to x, within reach, or nothing. A selected note wins over
// a nearer unselected one: with x at 100, a selected note at 105 beats an unselected one at 101.
// So a drag on a chord, whose bars share one x, takes hold of a selected note. Otherwise equal
// candidates leave the lower index. Muted notes are passed over, as in painting.
std::optional<std::size_t> RollLane::pick(double x) const {
    const auto& notes = roll_.host().notes();
    const NoteSelection& selection =
        roll_.gesture().preview() ? roll_.gesture().preview()->selection : roll_.host().selection();
    const double reach = roll_.touch() ? 14 : 7;
    std::optional<std::size_t> best;
    double bestDistance = 0;
    bool bestSelected = false;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (notes[i].muted) continue;
        const double nx =
            notes[i].start.value() * roll_.zoom().quarterWidth() - roll_.zoom().viewport().x;
        const double distance = std::abs(nx - x);
        if (distance > reach) continue;
        const bool selected = selection.contains(static_cast<std::int64_t>(i));
        if (!best || (selected && !bestSelected) ||
            (selected == bestSelected && distance < bestDistance)) {
            best = i;
            bestDistance = distance;
            bestSelected = selected;
        }
    }
    return best;
}

void RollLane::dragChanged(QPointF start, QPointF location) {
    if (!roll_.editable()) return;
    if (const auto& kind = roll_.display().laneKind())
        return controllerDrag(*kind, start, location, false);
    // The note is picked where the drag started and then kept, however far the pointer strays.
    // While none is found, each move tries again from the same start.
    if (!dragging_) {
        const auto picked = pick(start.x());
        if (!picked) return;
        // Copies the notes as they were: each move is worked out from these velocities, so changes
        // do not add up from move to move.
        dragging_ = std::pair{*picked, roll_.host().notes()};
    }
    velocityDrag(location, false);
}

// The end clears what the drag showed and forgets it also when the roll became read-only
// during the drag; only the commit waits on editing.
void RollLane::dragEnded(QPointF start, QPointF location) {
    if (const auto& kind = roll_.display().laneKind())
        return controllerDrag(*kind, start, location, true);
    if (dragging_) velocityDrag(location, true);
    dragging_.reset();
}

// Requires dragging_ to be set. The pointer's height gives the grabbed note's new velocity, and
// the difference from its base velocity is applied through the selection: a note of 80 dragged to
// the height of 100 passes +20 to NoteVelocity::drag().
void RollLane::velocityDrag(QPointF location, bool ended) {
    const auto& [index, base] = *dragging_;
    if (index >= base.size()) {
        roll_.gesture().setPreview(std::nullopt);
        return;
    }
    const std::int64_t v = value(std::nullopt, location.y(), area_->height());
    const NoteSelection& held = roll_.host().selection();
    const auto at = static_cast<std::int64_t>(index);
    // Grabbing a selected note drags the whole selection; grabbing another drags it alone and,
    // through edit.selection, makes it the selection.
    const NoteSelection selection = held.contains(at) ? held : NoteSelection{at};
    NoteEdit edit = NoteVelocity::drag(base, selection, v - base[index].velocity,
                                       NoteVelocity::DragMode::pastLimits());
    edit.selection = selection;
    if (!ended) {
        roll_.gesture().setPreview(std::move(edit));
        return;
    }
    // Cleared first, since painting would otherwise go on showing the preview instead of the
    // committed notes.
    roll_.gesture().setPreview(std::nullopt);
    roll_.commit(edit, "Velocity");
}

// Draws a ramp between the drag's two ends, worked out anew from the stored events at each move,
// so earlier pointer positions leave no trace.
void RollLane::controllerDrag(const ControllerKind& kind, QPointF start, QPointF location,
                              bool ended) {
    const double h = area_->height();
    const RollMetrics m = roll_.zoom().metrics();
    // Without a snap step the ramp uses a grid of 0.25 quarters.
    const double s = roll_.snap().snapStep() > 0 ? roll_.snap().snapStep() : 0.25;
    // Turns a pixel into a grid position within the part. With quarters 40 wide, a scroll of 100
    // and s 0.25, x 33 is quarter 3.325, or 13.3 steps, and gives 3.25. The second clamp is needed
    // because rounding can pass the end: in a part of 3.9 quarters with s 1, the end rounds to 4
    // and comes back to 3.9.
    const auto position = [&](double x) {
        const double q =
            std::clamp((x + roll_.zoom().viewport().x) / m.quarterWidth, 0.0, m.lengthQuarters);
        return std::clamp(s * std::round(q / s), 0.0, roll_.host().partLength().value());
    };
    double from = position(start.x());
    double to = position(location.x());
    std::int64_t fromValue = value(kind, start.y(), h);
    std::int64_t toValue = value(kind, location.y(), h);
    // Puts the ends in time order. The values swap along with them, so a drag to the left from 90
    // down to 20 becomes a rise from 20 to 90.
    if (to < from) {
        std::swap(from, to);
        std::swap(fromValue, toValue);
    }
    auto events =
        ControllerEditing::drawRamp(roll_.host().partSettings().controllers(), kind, fromValue,
                                    toValue, QuarterNotes(from), QuarterNotes(to), QuarterNotes(s));
    if (!ended) {
        roll_.gesture().setLanePreview(std::move(events));
        return;
    }
    roll_.gesture().setLanePreview(std::nullopt);
    if (roll_.editable())
        roll_.host().partSettings().commitControllers(events, std::nullopt, "Draw " + kind.label());
}

}  // namespace cadrillo
