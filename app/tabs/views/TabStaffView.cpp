/*
 * Shows one tab part as a focusable widget and turns clicks and keys into changes on the shared
 * tabs model. Edits go to the model, whose changed signal comes back to refit the height, start or
 * stop the playback timers and repaint. Painting, hit testing and row following each build a fresh
 * renderer from the model's current state and this widget's width, so they agree on where rows
 * lie. The staff sits inside a margin of `ring` pixels, which painting adds and the hit test
 * subtracts.
 */
#include "app/tabs/views/TabStaffView.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>

#include "app/kit/PageAccent.h"
#include "app/library/AppModel.h"
#include "app/tabs/TabPlayback.h"
#include "app/tabs/TabsModel.h"
#include "core/tabs/TabEditing.h"

namespace cadrillo {

namespace {

const QString staffTip = QStringLiteral(
    "Click a string to put the cursor there, then type frets. + and \u2212 change the length, . "
    "dots it, T makes a triplet, R a rest, L ties. Space plays.");

}  // namespace

TabStaffView::TabStaffView(TabsModel& tabs, SongNode song, TabPartRef ref, QWidget* parent)
    : QWidget(parent), tabs_(tabs), song_(std::move(song)), ref_(std::move(ref)) {
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(staffTip);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setObjectName(QStringLiteral("tabStaff"));
    connect(&tabs_, &TabsModel::changed, this, &TabStaffView::modelChanged);
    modelChanged();
}

// Both timer callbacks capture `this`, so a pending one must not outlive the widget.
TabStaffView::~TabStaffView() {
    if (frameTimer_) frameTimer_->cancel();
    if (followTimer_) followTimer_->cancel();
}

void TabStaffView::setTab(SongNode song, TabPartRef ref) {
    // Compared before `ref_` is overwritten. A row index kept from the old tab could equal the new
    // tab's row and suppress its first scroll.
    const bool other = ref.id != ref_.id;
    song_ = std::move(song);
    ref_ = std::move(ref);
    if (other) followedRow_.reset();
    modelChanged();
}

double TabStaffView::layoutWidth() const {
    return std::max(static_cast<double>(width() - 2 * ring) - TabStaffRenderer::left, 120.0);
}

std::optional<TabStaffRenderer> TabStaffView::renderer() const {
    const auto found = tabs_.states().find(ref_.id);
    if (found == tabs_.states().end()) return std::nullopt;
    const TabPart& part = found->second.part;
    return TabStaffRenderer(part, song_.meta.timeSignature, TabLayout::rows(part, layoutWidth()),
                            PageAccent::of(this));
}

// Takes the width as an argument because Qt may ask about widths the widget doesn't have yet. The
// layout width must follow the same formula as layoutWidth(), or the height would be worked out
// for a different number of rows than is painted. Without a state it is 0.
int TabStaffView::staffHeight(int width) const {
    const auto found = tabs_.states().find(ref_.id);
    if (found == tabs_.states().end()) return 0;
    const TabPart& part = found->second.part;
    const double layout =
        std::max(static_cast<double>(width - 2 * ring) - TabStaffRenderer::left, 120.0);
    const auto rows = TabLayout::rows(part, layout);
    const int strings = part.stringCount();
    const double row = TabStaffRenderer::rowHeight(TabStaffRenderer::marksAbove(part), strings);
    // Six strings give 78 + 5 * 14 = 148; a single string still counts one gap, so 78 + 14 = 92.
    const double least = 78 + std::max(strings - 1, 1) * TabStaffRenderer::stringSpacing;
    return static_cast<int>(std::ceil(std::max(static_cast<double>(rows.size()) * row, least)));
}

int TabStaffView::heightForWidth(int width) const {
    return staffHeight(width) + 2 * ring;
}

QSize TabStaffView::sizeHint() const {
    return {480, heightForWidth(std::max(width(), 480))};
}

void TabStaffView::modelChanged() {
    tabs_.state(ref_, song_);  // read on first use
    const int height = heightForWidth(width());
    // setFixedHeight sets the minimum too, so the minimum tells which height was last fixed and an
    // unchanged one causes no new layout.
    if (minimumHeight() != height) setFixedHeight(height);
    const bool playing = tabs_.playback().isPlaying(ref_.id);
    // Acts only when playing starts or stops; otherwise each change signalled during playback
    // would start another pair of timer chains.
    if (playing != playing_) {
        playing_ = playing;
        followedRow_.reset();
        if (playing_) {
            frame();
            follow();
        } else {
            if (frameTimer_) frameTimer_->cancel();
            if (followTimer_) followTimer_->cancel();
        }
    }
    update();
}

// While the tab plays only: every display frame a repaint.
void TabStaffView::frame() {
    if (!playing_) return;
    update();
    frameTimer_ = tabs_.model().clock()->singleShot(frameInterval, this, [this] { frame(); });
}

// While the tab plays only: the row of the playing beat is brought into view when it changes.
void TabStaffView::follow() {
    if (!playing_) return;
    // An empty `followedRow_` differs from any row, so the first beat found after a start always
    // scrolls.
    if (const auto beat = tabs_.playback().playingBeat(ref_))
        if (const auto staff = renderer())
            if (const auto row = staff->rowOf(beat->first); row && followedRow_ != *row) {
                followedRow_ = *row;
                for (QWidget* up = parentWidget(); up; up = up->parentWidget())
                    if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                        const double height = staff->rowHeight();
                        // ensureVisible expects coordinates of the scrolled content, not of this
                        // widget.
                        const QPoint top = mapTo(
                            scroll->widget(),
                            QPoint(0, ring + static_cast<int>(height * static_cast<double>(*row))));
                        // Aims at the row's middle with half a row as margin, so the whole row
                        // shows. With a height of 100, row 2 starts at ring + 200; the target is
                        // ring + 250, give or take 50.
                        scroll->ensureVisible(top.x(), top.y() + static_cast<int>(height / 2), 0,
                                              static_cast<int>(height / 2));
                        break;
                    }
            }
    // Rearmed even when no beat or row was found, so following picks up once there is one.
    followTimer_ = tabs_.model().clock()->singleShot(followInterval, this, [this] { follow(); });
}

void TabStaffView::paintEvent(QPaintEvent*) {
    drawing_.clear();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = PageAccent::of(this);
    QColor ringColour = hasFocus() ? accent : QColor(Qt::white);
    ringColour.setAlphaF(hasFocus() ? 0.35f : 0.06f);
    painter.setPen(QPen(ringColour, 1));
    // The half-pixel inset centres the one-pixel line on pixels and keeps it inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const auto found = tabs_.states().find(ref_.id);
    const auto staff = renderer();
    if (found == tabs_.states().end() || !staff) return;
    const TabState& state = found->second;
    TabStaffMarks marks;
    marks.cursor = state.cursor;
    marks.selection = TabEditing::selectedRange(state);
    if (playing_) marks.playing = tabs_.playback().playingBeat(ref_);
    for (std::size_t i = 0; i < staff->rows().size(); ++i)
        staff->drawRow(i, drawing_, marks, staff->rowHeight() * static_cast<double>(i));
    // Moved only after the border, which is drawn in the widget's own coordinates.
    painter.translate(ring, ring);
    TabStaffRenderer::play(drawing_, painter);
}

void TabStaffView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    const auto staff = renderer();
    if (!staff) return;
    const auto hit = staff->cursor(event->position() - QPointF(ring, ring));
    if (!hit) return;
    auto state = tabs_.state(ref_, song_);
    if (!state) return;
    if (event->modifiers().testFlag(Qt::ShiftModifier)) {
        // Must run before the cursor moves. With the cursor on beat 3, shift-clicks on 7 and then
        // 5 both keep the anchor at 3.
        if (!state->anchor) state->anchor = state->cursor;
    } else {
        state->anchor.reset();
    }
    state->cursor = *hit;
    tabs_.setState(ref_.id, *state);
}

bool TabStaffView::event(QEvent* event) {
    // The staff's own keys go before the menu bar's shortcuts while it has the focus.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting the override makes Qt send the key on as an ordinary key press. The test is
        // the same as in keyPressEvent, so keys that aren't commands still reach the shortcuts.
        if (TabCommand::fromKeyPress(key->key(), key->modifiers(), key->text())) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void TabStaffView::keyPressEvent(QKeyEvent* event) {
    const auto command = TabCommand::fromKeyPress(event->key(), event->modifiers(), event->text());
    if (!command) {
        event->ignore();
        return;
    }
    event->accept();
    // Accepted before this check, so a held command key runs once and its repeats don't pass to
    // the parent.
    if (event->isAutoRepeat()) return;
    run(*command);
}

void TabStaffView::run(const TabCommand& command) {
    tabs_.run(command, ref_, song_, tabs_.now());
}

std::optional<std::string> TabStaffView::undoName() const {
    return tabs_.undoName(ref_.id);
}

std::optional<std::string> TabStaffView::redoName() const {
    return tabs_.redoName(ref_.id);
}

void TabStaffView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The border's colour depends on the focus.
    update();
}

void TabStaffView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void TabStaffView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int height = heightForWidth(width());
    // Fixing the height can cause another resize; the height follows from the width alone, so the
    // second pass finds it unchanged and stops.
    if (minimumHeight() != height) setFixedHeight(height);
}

}  // namespace cadrillo
