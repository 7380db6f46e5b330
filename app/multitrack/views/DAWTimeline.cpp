/*
 * Draws the open session as a bar ruler over rows of regions, and turns mouse and key input into
 * selection, edits and transport moves. Painting and hit testing share the geometry functions and
 * the drag preview, so what is under the pointer is what is seen. A press is only remembered;
 * movement turns it into a drag whose fields are previewed, and release commits them or counts as
 * a click. The model's session changes through the operations, never by a write here. While
 * playing, a timer moves a separate playhead widget and scrolls the view after it.
 */
#include "app/multitrack/views/DAWTimeline.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "app/base/ElideAtWords.h"
#include "app/base/WhenFinished.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/multitrack/DAWClipOperations.h"
#include "app/multitrack/DAWModel.h"
#include "app/multitrack/views/DAWRegionMenu.h"
#include "app/multitrack/views/DAWTimelineGeometry.h"
#include "core/model/UserDefaults.h"

namespace cadrillo {

namespace G = DAWTimelineGeometry;

namespace {

// The playhead: the only thing redrawn on every frame while the session plays.
class PlayheadLine : public QWidget {
  public:
    // The line lies over the regions, so it lets the mouse through; otherwise a press on it would
    // not reach the timeline.
    explicit PlayheadLine(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName("playhead");
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), PageAccent::of(this));
    }
};

// Unreadable comes before the lane's kind, so such a region gets the same text in whichever lane
// it lies. The empty result after the switch covers a value outside the enum.
QString regionLabel(const DAWLane& lane, bool unreadable) {
    if (unreadable) return "Can't read this region";
    switch (lane.kind) {
        case DAWLaneKind::drummer:
            return "Drummer";
        case DAWLaneKind::instrument:
            return QString::fromUtf8(displayName(lane.sound).data(),
                                     static_cast<qsizetype>(displayName(lane.sound).size()));
        case DAWLaneKind::audio:
            return "Recording";
    }
    return {};
}

bool contains(const std::vector<UUID>& ids, const UUID& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

DAWTimeline::DAWTimeline(DAWModel& model, DAWClipOperations& operations, QWidget* parent)
    : QWidget(parent),
      DAWEditorFocus(model, operations),
      model_(model),
      operations_(operations),
      playhead_(new PlayheadLine(this)),
      frames_(new QTimer(this)),
      follow_(new QPropertyAnimation(this)) {
    setObjectName("dawTimeline");
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(false);
    setAccessibleName("Ruler: click to move the playhead");
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Falls back to 60 when there is no screen or it reports no rate. The timer takes whole
    // milliseconds: 60 Hz gives 16.67, rounded to 17, and 144 Hz gives 6.94, rounded to 7.
    const double rate = screen && screen->refreshRate() > 0 ? screen->refreshRate() : 60;
    frames_->setInterval(static_cast<int>(std::lround(1000 / rate)));
    connect(frames_, &QTimer::timeout, this, &DAWTimeline::frame);
    // Animates the scroll bar's "value" property; the bar itself becomes the target in
    // setScroller.
    follow_->setPropertyName("value");
    follow_->setDuration(250);
    follow_->setEasingCurve(QEasingCurve::OutCubic);
    // Last, because it uses the playhead and the frame timer set up above.
    sync();
}

DAWTimeline::~DAWTimeline() = default;

// Following is on unless the stored text is exactly "false", so a setting never stored means on.
bool DAWTimeline::followSetting(const DAWModel& model) {
    return model.defaults().data("dawFollow") != "false";
}

// The setting is stored as the enum's name. Text that matches no case, or no text at all, gives
// the default snap.
DAWSnap DAWTimeline::snapSetting(const DAWModel& model) {
    const auto stored = model.defaults().data(DAWSnaps::userDefaultsKey);
    for (const auto& [snap, text] : EnumNames<DAWSnap>::cases)
        if (stored == text) return snap;
    return DAWSnaps::defaultSnap;
}

// Until this is called frame() places the playhead but scrolls nothing.
void DAWTimeline::setScroller(QScrollBar* scroller) {
    scroller_ = scroller;
    follow_->setTargetObject(scroller);
}

// To be called when the session or the transport changes. Size, timer and playhead are brought in
// line with the model; without a session the width is that of zero quarters and the height that of
// zero lanes.
void DAWTimeline::sync() {
    const auto& session = model_.session();
    const QuarterNotes shown = session ? G::shownQuarters(*session) : QuarterNotes{0};
    const auto lanes = session ? static_cast<std::int64_t>(session->lanes.size()) : 0;
    setFixedSize(static_cast<int>(std::ceil(G::timelineWidth(shown))),
                 static_cast<int>(G::timelineHeight(lanes)));
    // A running timer is left alone, since starting it again would begin its interval anew on each
    // call.
    if (model_.transport().isPlaying() && !frames_->isActive()) frames_->start();
    if (!model_.transport().isPlaying()) frames_->stop();
    // Run once directly, so the playhead is also placed right while the timer stands still.
    frame();
    update();
}

// Runs on each timer tick. The playhead moves every time, but the view scrolls only when the
// follow key changes, so one slide isn't restarted on every frame. A negative key means there is
// nothing to follow.
void DAWTimeline::frame() {
    placePlayhead();
    const std::int64_t key = G::followKey(model_.transport().isPlaying(), operations_.playhead());
    if (key == followKey_) return;
    // Remembered even with following off, so switching it on takes effect at the next change of
    // key and not at once.
    followKey_ = key;
    if (key >= 0 && followSetting(model_) && scroller_) {
        // A slide still under way is stopped and the new one starts from the bar's present value,
        // so the view doesn't jump.
        follow_->stop();
        follow_->setStartValue(scroller_->value());
        follow_->setEndValue(static_cast<int>(G::followScroll(key)));
        follow_->start();
    }
}

void DAWTimeline::placePlayhead() {
    const auto lanes =
        model_.session() ? static_cast<std::int64_t>(model_.session()->lanes.size()) : 0;
    // The line is 2 wide, so 1 is taken off to centre it on the position: at quarter 0 it covers
    // -1 to 1 and its right half shows.
    const double x = operations_.playhead().value() * G::pointsPerQuarter - 1;
    playhead_->setGeometry(static_cast<int>(std::lround(x)), 0, 2,
                           static_cast<int>(G::timelineHeight(lanes)));
    playhead_->raise();
}

// Null without a session or when the clip names a lane the session doesn't have. The pointer goes
// into the model's session, so don't keep it across an edit.
const DAWLane* DAWTimeline::laneOf(const DAWClip& clip) const {
    if (!model_.session()) return nullptr;
    for (const auto& lane : model_.session()->lanes)
        if (lane.id == clip.lane) return &lane;
    return nullptr;
}

// Where the region is drawn now: for the dragged one that is the preview, not the stored place.
// Nothing is returned for an unknown id or a clip whose lane is missing.
std::optional<QRectF> DAWTimeline::regionFrame(const UUID& id) const {
    if (!model_.session()) return std::nullopt;
    const DAWSession& session = *model_.session();
    for (const auto& clip : session.clips) {
        if (clip.id != id) continue;
        const auto lane = G::laneIndex(session, clip.lane);
        if (!lane) return std::nullopt;
        if (drag_ && drag_->clip == id)
            return G::regionFrame(G::shownClip(clip, drag_->fields), *lane,
                                  G::crossLaneShift(session, clip, drag_->fields));
        return G::regionFrame(clip, *lane);
    }
    return std::nullopt;
}

// The label as last painted, after shortening; empty for a region not painted yet.
QString DAWTimeline::labelDrawn(const UUID& clip) const {
    const auto found = labelsDrawn_.find(clip);
    return found == labelsDrawn_.end() ? QString() : found->second;
}

// Goes through regionFrame, so during a drag the preview is hit and not the place the region came
// from. The result points into the session's clips; callers that wait for a later event keep the
// id instead.
const DAWClip* DAWTimeline::clipAt(QPointF point) const {
    if (!model_.session()) return nullptr;
    const auto& clips = model_.session()->clips;
    // A later clip is drawn over an earlier one, so it is hit first.
    for (auto clip = clips.rbegin(); clip != clips.rend(); ++clip)
        if (const auto frame = regionFrame(clip->id); frame && frame->contains(point))
            return &*clip;
    return nullptr;
}

void DAWTimeline::paintEvent(QPaintEvent* event) {
    for (const QRect& part : event->region())
        if (part.width() > 4) {
            ++fullPaints_;
            break;
        }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!model_.session()) return;
    const DAWSession& session = *model_.session();
    const QuarterNotes shown = G::shownQuarters(session);
    const double perBar = DAWGrid::barQuarters(session.timeSignature).value();
    const double width = G::timelineWidth(shown);

    // The ruler.
    painter.fillRect(QRectF(0, 0, width, G::rulerHeight), Color::cardFill());
    QFont numbers = font();
    numbers.setPointSizeF(10);
    numbers.setWeight(QFont::Medium);
    numbers.setStyleHint(QFont::Monospace);
    painter.setFont(numbers);
    painter.setPen(Color::mutedInk());
    // Only whole bars get a number: 34 quarters at 4 to the bar is 8.5, so 1 to 8 are drawn.
    const auto bars = static_cast<std::int64_t>(std::trunc(shown.value() / perBar));
    for (std::int64_t bar = 0; bar < bars; ++bar)
        painter.drawText(QRectF(static_cast<double>(bar) * perBar * G::pointsPerQuarter + 4, 5,
                                perBar * G::pointsPerQuarter, 16),
                         Qt::AlignLeft | Qt::AlignTop, QString::number(bar + 1));

    const bool anySolo = std::any_of(session.lanes.begin(), session.lanes.end(),
                                     [](const DAWLane& lane) { return lane.solo; });
    // The row of the lane the clip is stored in, even while the pointer is over another. The clip
    // stays among that lane's clips until the drag is committed, and the preview is shifted from
    // there.
    std::optional<std::int64_t> dragRow;
    if (drag_)
        for (const auto& clip : session.clips)
            if (clip.id == drag_->clip) dragRow = G::laneIndex(session, clip.lane);
    const auto paintRow = [&](std::int64_t index) {
        const DAWLane& lane = session.lanes[static_cast<std::size_t>(index)];
        const double top = G::laneTop(index);
        painter.save();
        // Muting wins over solo: a lane that is both is dimmed. The restore below ends the dimming
        // before the row's dividing line is drawn, so that line keeps its full strength.
        if (lane.muted || (anySolo && !lane.solo)) painter.setOpacity(0.45);
        // The small margin keeps the line at the very end from being lost to rounding in the
        // summed position.
        for (double q = 0; q <= shown.value() + 1e-9; q += perBar)
            painter.fillRect(QRectF(q * G::pointsPerQuarter, top, 1, G::rowHeight),
                             Color::inkTone(0.09));
        for (const auto& clip : session.clips)
            if (clip.lane == lane.id) paintRegion(painter, clip, index);
        painter.restore();
        painter.fillRect(QRectF(0, top + G::rowHeight, width, 1), Color::cardStroke());
    };
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(session.lanes.size()); ++i)
        if (i != dragRow) paintRow(i);
    // The row of a dragged region lies over the others, so its preview shows over them.
    if (dragRow) paintRow(*dragRow);
}

// Paints one region in the given row, in the order box, label, waveform, loop seams. The clip used
// for shape and length is the preview during a drag, while lookups go by the stored id.
void DAWTimeline::paintRegion(QPainter& painter, const DAWClip& stored, std::int64_t laneIndex) {
    const DAWSession& session = *model_.session();
    const DAWLane& lane = session.lanes[static_cast<std::size_t>(laneIndex)];
    const bool dragged = drag_ && drag_->clip == stored.id;
    const DAWClip clip = dragged ? G::shownClip(stored, drag_->fields) : stored;
    const QRectF frame = G::regionFrame(
        clip, laneIndex, dragged ? G::crossLaneShift(session, stored, drag_->fields) : 0);
    const auto& plan = model_.plan();
    // Without a plan nothing counts as unreadable, and the waveform is left out as well.
    const bool unreadable = plan && (contains(plan->unreadableClips, stored.id) ||
                                     contains(plan->missingTakes, stored.id));
    const bool selected = model_.selected().contains(stored.id);

    QColor base = unreadable ? Color::mutedInk() : PageAccent::of(this);
    if (!unreadable && lane.kind == DAWLaneKind::drummer) base.setAlphaF(0.75);
    // Multiplies the base colour's own alpha, so drummer regions stay fainter in every part: 0.75
    // times 0.28 makes a selected one's fill 0.21.
    const auto withOpacity = [&](double opacity) {
        QColor color = base;
        color.setAlphaF(base.alphaF() * opacity);
        return color;
    };
    QPainterPath box;
    box.addRoundedRect(frame, 5, 5);
    painter.fillPath(box, withOpacity(selected ? 0.28 : 0.14));
    painter.setPen(selected ? QPen(Color::ink(), 1.5) : QPen(withOpacity(0.55), 1));
    painter.drawPath(box);

    painter.save();
    // Set after the outline is drawn, as half the pen's width falls outside the frame and would be
    // cut off. From here label, waveform and seams can't spill over the neighbours.
    painter.setClipRect(frame);
    QFont label = font();
    label.setPointSizeF(10);
    label.setWeight(QFont::DemiBold);
    painter.setFont(label);
    painter.setPen(base);
    const QRectF text = frame.adjusted(6, 4, -6, 0);
    // Whole words, then "…"; never a word cut to a few letters that read as another.
    const QString shown = elideAtWords(regionLabel(lane, unreadable),
                                       QFontMetricsF(label, painter.device()), text.width());
    labelsDrawn_[stored.id] = shown;
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop, shown);

    // The waveform of the first pass, one column per device pixel.
    if (plan && !unreadable) {
        const DAWAudioEvent* first = nullptr;
        // The plan can hold several audio events for one clip; the one with the lowest start is
        // its first pass. On a tie the earlier entry stays.
        for (const auto& event : plan->audio)
            if (event.clip == stored.id && (!first || event.at < first->at)) first = &event;
        const auto wave = first ? model_.waves().find(first->take) : model_.waves().end();
        if (first && wave != model_.waves().end() && wave->second.columns) {
            const double bpm = static_cast<double>(session.bpm.value());
            // Converts quarters to seconds in the take. At 120 bpm a quarter lasts 0.5 s, so a
            // file start of 1 s and an offset of 2 quarters begin at 2 s, and a length of 8
            // quarters covers 4 s. At a rate of 48000 that reads frames 96000 to 288000.
            const double from = first->fileStart.value() + first->from.value() * 60 / bpm;
            const double seconds = clip.length.value() * 60 / bpm;
            const double w = clip.length.value() * G::pointsPerQuarter;
            // Leaves 18 above for the label and 3 below.
            const double h = G::regionHeight - 18 - 3;
            const std::int64_t n = G::waveColumns(w, devicePixelRatioF());
            const double rate = wave->second.rate;
            const double start = rate * from, end = rate * (from + seconds);
            const auto columns = wave->second.columns->columns(n, start, end);
            const double c = w / static_cast<double>(n), m = h / 2;
            const auto frames = static_cast<double>(wave->second.frames());
            QPainterPath path;
            for (std::int64_t i = 0; i < n; ++i) {
                // Past the take's end there is nothing to draw.
                if (start + (end - start) * static_cast<double>(i) / static_cast<double>(n) >=
                    frames)
                    break;
                const auto index = static_cast<std::size_t>(i);
                // Sample values become distances from the middle line m: a high of 0.5 lies at
                // half of m, and a high of 1.4 is held to 1, which is the top edge.
                const double top = m - m * std::min<double>(columns.highs[index], 1);
                const double bottom = m - m * std::max<double>(columns.lows[index], -1);
                // At least one device pixel tall, so silence shows as a thin line instead of
                // vanishing.
                path.addRect(QRectF(frame.left() + static_cast<double>(i) * c,
                                    frame.top() + 18 + top, c,
                                    std::max(bottom - top, 1 / devicePixelRatioF())));
            }
            painter.fillPath(path, withOpacity(0.85));
        }
    }
    // Marks where each repeat begins, so it starts at 1: three loops give two seams, one loop
    // gives none.
    for (std::int64_t i = 1; i < clip.loops; ++i)
        painter.fillRect(QRectF(frame.left() + clip.length.value() * static_cast<double>(i) *
                                                   G::pointsPerQuarter,
                                frame.top(), 1, frame.height()),
                         withOpacity(0.5));
    painter.restore();
}

// Moves the start position to the place on the ruler. A playing transport is started again from
// there, as setting the start is followed by a new play call only in that case.
void DAWTimeline::seek(double x) {
    if (!model_.session()) return;
    const QuarterNotes at = G::rulerPosition(x, model_.session()->timeSignature);
    model_.transport().setStartAt(at);
    if (model_.transport().isPlaying()) model_.transport().play(std::nullopt, at);
}

void DAWTimeline::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QPointF at = event->position();
    // The ruler acts on the press itself and sets no press_, so dragging along it moves nothing.
    if (at.y() < G::rulerHeight) {
        seek(at.x());
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const DAWClip* clip = clipAt(at);
    // Holds the clip's id and not its pointer, since the session may be replaced before the
    // release. Selection waits for the release too, so pressing one of several selected regions to
    // drag it doesn't drop the others.
    press_ = Press{at, clip ? std::optional(clip->id) : std::nullopt, false};
}

void DAWTimeline::mouseMoveEvent(QMouseEvent* event) {
    if (!press_ || !press_->clip || !operations_.hasSession()) return;
    const QPointF at = event->position();
    if (!press_->dragging) {
        // A shaky click stays a click. The distance is straight-line: 3 across and 4 down count as
        // 5. Once passed, the drag goes on even if the pointer comes back.
        if (std::hypot(at.x() - press_->at.x(), at.y() - press_->at.y()) < G::dragStart) return;
        press_->dragging = true;
        setFocus(Qt::MouseFocusReason);
        if (!model_.selected().contains(*press_->clip)) model_.setSelected({*press_->clip});
    }
    moveDrag(at);
}

// Works out the preview anew from the stored clip and the whole distance since the press, so
// snapping errors don't add up from move to move. Nothing is written to the session here.
void DAWTimeline::moveDrag(QPointF at) {
    const DAWSession& session = *model_.session();
    const auto stored = std::find_if(session.clips.begin(), session.clips.end(),
                                     [&](const DAWClip& c) { return c.id == *press_->clip; });
    if (stored == session.clips.end()) return;
    const DAWClip& clip = *stored;
    // Judged by where the press fell, then kept for the drag; a trim doesn't turn into a move when
    // the pointer leaves the edge.
    const auto kind = drag_ && drag_->clip == clip.id
                          ? drag_->kind
                          : G::pressKind(session, clip, press_->at.x(), press_->at.y());
    const QuarterNotes distance{(at.x() - press_->at.x()) / G::pointsPerQuarter};
    const QuarterNotes step = DAWGrid::step(snapSetting(model_), session.timeSignature);
    DAWClipFields fields;
    switch (kind) {
        case DAWClipDrag::Kind::move: {
            fields = DAWClipDrag::move(clip, distance, step);
            const auto row = G::laneAt(at.y(), static_cast<std::int64_t>(session.lanes.size()));
            const DAWLane* own = laneOf(clip);
            if (row && own) {
                const DAWLane& target = session.lanes[static_cast<std::size_t>(*row)];
                // A region may only change to a lane of the same kind. Over other kinds, its own
                // lane or outside the rows, the lane field is left as the move made it.
                if (target.kind == own->kind && target.id != clip.lane) fields.lane = target.id;
            }
            break;
        }
        case DAWClipDrag::Kind::trimLeft:
            fields = DAWClipDrag::trimLeft(clip, distance, step);
            break;
        case DAWClipDrag::Kind::trimRight:
            fields = DAWClipDrag::trimRight(clip, distance, step, operations_.maxAudioLength(clip));
            break;
        case DAWClipDrag::Kind::loop:
            // Looping takes no snap step, unlike the move and the trims.
            fields = DAWClipDrag::loop(clip, distance);
            break;
    }
    drag_ = DAWRegionDrag{clip.id, kind, fields};
    update();
}

void DAWTimeline::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !press_) return QWidget::mouseReleaseEvent(event);
    const Press press = *press_;
    // Cleared before anything else happens, so whichever way the release ends, the next move
    // doesn't continue this press.
    press_.reset();
    if (press.dragging) {
        if (!drag_ || !model_.session()) return;
        const DAWSession& session = *model_.session();
        const auto stored = std::find_if(session.clips.begin(), session.clips.end(),
                                         [&](const DAWClip& c) { return c.id == drag_->clip; });
        // The region went away during the drag, so there is nothing to commit and the preview is
        // dropped.
        if (stored == session.clips.end()) {
            drag_.reset();
            update();
            return;
        }
        const UUID id = drag_->clip;
        // The preview stays until the session it made is shown.
        whenFinished(operations_.commitDrag(*stored, drag_->fields, drag_->kind), this, [this, id] {
            // By now another region may be in hand; only the drag this commit belongs to is
            // cleared.
            if (drag_ && drag_->clip == id) drag_.reset();
            update();
        });
        return;
    }
    if (press.clip)
        operations_.select(*press.clip,
                           event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    else
        model_.setSelected({});
}

// Qt sends this in place of the second press, so it must do the press's work itself. On an
// instrument or drummer region it opens the editor, and on an empty spot in a row it adds a
// region.
void DAWTimeline::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    const QPointF at = event->position();
    if (at.y() < G::rulerHeight) return;
    setFocus(Qt::MouseFocusReason);
    if (const DAWClip* clip = clipAt(at)) {
        const DAWLane* lane = laneOf(*clip);
        if (lane && lane->kind != DAWLaneKind::audio) {
            model_.setSelected({clip->id});
            model_.setEditing(clip->id);
            // press_ stays empty here, so the release that follows doesn't select again.
            return;
        }
        // A second click on an audio region is one more single click.
        press_ = Press{at, clip->id, false};
        return;
    }
    const auto row =
        model_.session()
            ? G::laneAt(at.y(), static_cast<std::int64_t>(model_.session()->lanes.size()))
            : std::nullopt;
    if (!row || !operations_.hasSession()) return;
    // Copied, so it stays whole even if adding the region replaces the session it came from.
    const DAWLane lane = model_.session()->lanes[static_cast<std::size_t>(*row)];
    operations_.addRegion(lane, QuarterNotes{at.x() / G::pointsPerQuarter});
}

void DAWTimeline::contextMenuEvent(QContextMenuEvent* event) {
    const DAWClip* clip = clipAt(event->pos());
    if (!clip || !operations_.hasSession()) return;
    const DAWLane* lane = laneOf(*clip);
    QMenu menu(this);
    menu.setObjectName("regionMenu");
    // Gets the id, not the clip pointer, and no kind when the clip's lane is missing.
    DAWRegionMenu::fill(menu, model_, operations_, clip->id,
                        lane ? std::optional(lane->kind) : std::nullopt);
    const QPointer<DAWTimeline> alive = this;
    menu.exec(event->globalPos());
    if (!alive) return;
    // The closed menu may leave no window active (a window manager that hands the keyboard
    // back is not a given), and then the window's shortcuts, Ctrl+Z among them, go nowhere
    // until the next click. The lanes stay the Edit menu's editor.
    if (!isActiveWindow()) activateWindow();
    setFocus(Qt::PopupFocusReason);
}

// The one list of keys the timeline takes, asked both for shortcut overrides and for key presses.
// Delete and Backspace count with any modifiers; "s" is compared as text, so Shift+S, which types
// "S", is not taken; Ctrl+D allows no further modifier.
bool DAWTimeline::handlesKey(const QKeyEvent& key) const {
    if (!operations_.hasSession()) return false;
    const auto modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (key.key() == Qt::Key_Delete || key.key() == Qt::Key_Backspace) return true;
    if (key.text() == "s" && modifiers == Qt::NoModifier) return true;
    return key.key() == Qt::Key_D && modifiers == Qt::ControlModifier;
}

bool DAWTimeline::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const DAWClip* clip = clipAt(help->pos());
        const DAWLane* lane = clip ? laneOf(*clip) : nullptr;
        // Shows the full label, which helps where the painted one was shortened. It names the
        // lane's sound or kind even for an unreadable region.
        if (lane)
            QToolTip::showText(help->globalPos(), regionLabel(*lane, false), this);
        else
            QToolTip::hideText();
        return true;
    }
    // The window's shortcuts would take these keys before the timeline sees them.
    if (event->type() == QEvent::ShortcutOverride && handlesKey(*static_cast<QKeyEvent*>(event))) {
        // Accepting the override makes Qt deliver the key as an ordinary press, which then arrives
        // in keyPressEvent.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void DAWTimeline::keyPressEvent(QKeyEvent* event) {
    if (!handlesKey(*event)) return QWidget::keyPressEvent(event);
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
        operations_.deleteSelected();
    else if (event->key() == Qt::Key_D)
        operations_.duplicateSelected();
    else
        operations_.splitSelected();
    event->accept();
}

}  // namespace cadrillo
