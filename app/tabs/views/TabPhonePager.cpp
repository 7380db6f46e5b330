/*
 * Shows a tab one staff row at a time, as fixed-width pages laid side by side in a scroll area
 * without visible bars. The model drives it: modelChanged rebuilds the pages, updates the pad and
 * turns to the cursor's row, while follow polls the playing beat on a timer. Layout is never
 * cached; renderer() works it out from the model's state and the present width, so page count,
 * painting and hit testing agree. A tap travels from Page through tapped into the model, and a
 * swipe through setPage to the scroll bar, whose handler also keeps page_ in step.
 */
#include "app/tabs/views/TabPhonePager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/base/ThemeTone.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/PageAccent.h"
#include "app/library/AppModel.h"
#include "app/tabs/TabPlayback.h"
#include "app/tabs/TabsModel.h"
#include "app/tabs/views/TabFretPad.h"
#include "core/tabs/TabEditing.h"
#include "core/theory/RGBColor.h"

namespace cadrillo {

// The canvas for one row. Its index is fixed at creation, so pages may be added or removed at the
// end of the list but not in the middle.
class TabPhonePager::Page : public QWidget {
  public:
    Page(TabPhonePager& pager, int index) : QWidget(pager.strip_), pager_(pager), index_(index) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        // A paint can arrive when the state is gone or has fewer rows than there are pages, so
        // both are checked before drawing.
        const auto staff = pager_.renderer();
        const auto state = pager_.tabs_.states().find(pager_.ref_.id);
        if (!staff || state == pager_.tabs_.states().end() ||
            static_cast<std::size_t>(index_) >= staff->rows().size())
            return;
        TabStaffMarks marks;
        if (pager_.editing_) {
            marks.cursor = state->second.cursor;
            marks.selection = TabEditing::selectedRange(state->second);
        }
        if (pager_.playing_) marks.playing = pager_.tabs_.playback().playingBeat(pager_.ref_);
        TabDrawing drawing;
        // The page is its own coordinate space, so its row is drawn from y 0 whatever its index.
        staff->drawRow(static_cast<std::size_t>(index_), drawing, marks, 0);
        QPainter painter(this);
        TabStaffRenderer::play(drawing, painter);
    }
    void mousePressEvent(QMouseEvent* event) override { pressed_ = event->position(); }
    // A sideways swipe turns the page; anything shorter is a tap.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        const double dx = event->position().x() - pressed_.x();
        // Sideways travel alone decides: pressing at x 200 and releasing at 150 gives -50, a swipe
        // to the next page, while 200 to 180 is a tap at the release point. Swipes past either end
        // do nothing.
        if (std::abs(dx) < swipeDistance) {
            pager_.tapped(index_, event->position());
            return;
        }
        const int next = index_ + (dx < 0 ? 1 : -1);
        if (next >= 0 && next < pager_.pageCount()) pager_.setPage(next);
    }

  private:
    static constexpr double swipeDistance = 30;
    TabPhonePager& pager_;
    int index_;
    QPointF pressed_;
};

TabPhonePager::TabPhonePager(TabsModel& tabs, SongNode song, TabPartRef ref, QWidget* parent)
    : QWidget(parent), tabs_(tabs), song_(std::move(song)), ref_(std::move(ref)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    scroll_ = new QScrollArea(this);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The strip is wider than the viewport and gets its size from rebuildPages, so the scroll area
    // must not resize it.
    scroll_->setWidgetResizable(false);
    strip_ = new QWidget;
    stripLayout_ = new QHBoxLayout(strip_);
    stripLayout_->setContentsMargins(0, 0, 0, 0);
    stripLayout_->setSpacing(0);
    scroll_->setWidget(strip_);
    connect(scroll_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        const int width = std::max(scroll_->viewport()->width(), 1);
        // Rounding picks the page that fills more of the view: at width 320, a value of 500 gives
        // 1.56, hence page index 2. The lower bound of 1 avoids division by zero before layout.
        const int page = static_cast<int>(std::lround(static_cast<double>(value) / width));
        if (page_ != page) {
            page_ = page;
            refreshLabel();
        }
    });
    column->addWidget(scroll_);

    auto* line = new QHBoxLayout;
    label_ = new QLabel(this);
    label_->setFont(Font::text(Font::caption));
    write_ = new QPushButton(QStringLiteral("Write"), this);
    write_->setFlat(true);
    QFont semibold = write_->font();
    semibold.setPointSizeF(15);
    semibold.setWeight(QFont::DemiBold);
    write_->setFont(semibold);
    connect(write_, &QPushButton::clicked, this, [this] { setEditing(!editing_); });
    line->addWidget(label_);
    line->addStretch(1);
    line->addWidget(write_);
    column->addLayout(line);
    column->addSpacing(6);
    pad_ = new TabFretPad(
        [this](const TabCommand& command) { tabs_.run(command, ref_, song_, tabs_.now()); }, this);
    column->addWidget(pad_);
    column->addStretch(1);

    connect(&tabs_, &TabsModel::changed, this, &TabPhonePager::modelChanged);
    // Both calls below use the label, the button and the pad, so they must come after all three
    // are built.
    modelChanged();
    setEditing(false);
}

TabPhonePager::~TabPhonePager() {
    // A pending tick would call back into this object, so it is cancelled here.
    if (followTimer_) followTimer_->cancel();
}

std::optional<TabStaffRenderer> TabPhonePager::renderer() const {
    const auto found = tabs_.states().find(ref_.id);
    if (found == tabs_.states().end()) return std::nullopt;
    const TabPart& part = found->second.part;
    // The staff margin is taken off before the measures are broken into rows. The floor of 120
    // still gives a usable layout while the widget has no width yet.
    const double layout = std::max(static_cast<double>(width()) - TabStaffRenderer::left, 120.0);
    return TabStaffRenderer(part, song_.meta.timeSignature, TabLayout::rows(part, layout),
                            PageAccent::of(this));
}

int TabPhonePager::pageCount() const {
    const auto staff = renderer();
    return staff ? static_cast<int>(staff->rows().size()) : 0;
}

QWidget* TabPhonePager::pageWidget(int page) const {
    return page >= 0 && page < static_cast<int>(pages_.size())
               ? pages_[static_cast<std::size_t>(page)]
               : nullptr;
}

void TabPhonePager::setPage(int page) {
    // Setting page_ before the scroll bar lets the valueChanged handler find the page already
    // current, so it does not refresh the label a second time.
    page_ = page;
    scroll_->horizontalScrollBar()->setValue(page * std::max(scroll_->viewport()->width(), 1));
    refreshLabel();
}

void TabPhonePager::setEditing(bool editing) {
    editing_ = editing;
    write_->setText(editing ? QStringLiteral("Done") : QStringLiteral("Write"));
    pad_->setVisible(editing);
    refreshLabel();
    // The cursor and selection are painted while editing alone, so the pages must repaint when the
    // mode changes.
    for (Page* page : pages_)
        page->update();
}

// Matches the pages to the rows, with page n showing row n, by growing or shrinking the list at
// its end. Existing pages are kept and just resized.
void TabPhonePager::rebuildPages() {
    const auto staff = renderer();
    const int count = staff ? static_cast<int>(staff->rows().size()) : 0;
    const int height = staff ? static_cast<int>(std::ceil(staff->rowHeight())) : 0;
    // The widget's own width can stand for the viewport's because the column has no side margins
    // and the scroll area has no frame.
    const int pageWidth = std::max(width(), 1);
    while (static_cast<int>(pages_.size()) < count) {
        auto* page = new Page(*this, static_cast<int>(pages_.size()));
        stripLayout_->addWidget(page);
        pages_.push_back(page);
    }
    while (static_cast<int>(pages_.size()) > count) {
        // Deleting the widget also takes it out of the strip's layout.
        delete pages_.back();
        pages_.pop_back();
    }
    for (Page* page : pages_) {
        page->setFixedSize(pageWidth, height);
        page->update();
    }
    // Three rows at width 375 make a strip 1125 wide. With no rows the strip stays one page wide.
    strip_->setFixedSize(pageWidth * std::max(count, 1), height);
    scroll_->setFixedHeight(height);
}

void TabPhonePager::refreshLabel() {
    const bool neutral = ThemeTone::shared().neutral();
    const RGBColor& muted = RGBColor::themeMutedInk();
    // The colours are read again at each refresh, so a changed theme or accent shows from the next
    // refresh on.
    const QColor colour =
        neutral ? QColor(142, 142, 147)
                : QColor::fromRgbF(static_cast<float>(muted.red), static_cast<float>(muted.green),
                                   static_cast<float>(muted.blue));
    label_->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    write_->setStyleSheet(QStringLiteral("color: %1;").arg(PageAccent::of(this).name()));
    const int count = pageCount();
    if (count < 2) {
        label_->setText(editing_ ? QString() : QStringLiteral("Tap a string to write"));
        return;
    }
    // page_ counts from 0 and the label from 1: page_ 2 of five rows reads "Page 3 of 5".
    label_->setText(
        QStringLiteral("Page %1 of %2 · swipe for more").arg(page_.value_or(0) + 1).arg(count));
}

void TabPhonePager::modelChanged() {
    const auto state = tabs_.state(ref_, song_);
    rebuildPages();
    pad_->setCanUndo(tabs_.undoName(ref_.id).has_value());
    pad_->setCanRedo(tabs_.redoName(ref_.id).has_value());
    // While writing, the page turns to a cursor that moved into another row.
    if (state) {
        const int measure = state->cursor.measure;
        // The page turns when the cursor's measure has changed, not on every model change, so a
        // user who swiped elsewhere is not pulled back by an unrelated update. The first state
        // seen merely records the measure.
        if (cursorMeasure_ && *cursorMeasure_ != measure && editing_)
            if (const auto staff = renderer())
                if (const auto row = staff->rowOf(measure); row && page_ != static_cast<int>(*row))
                    setPage(static_cast<int>(*row));
        cursorMeasure_ = measure;
    }
    const bool playing = tabs_.playback().isPlaying(ref_.id);
    // Acting on the change of state, not on the state itself, starts one chain of follow ticks per
    // playback, however many model changes arrive meanwhile.
    if (playing != playing_) {
        playing_ = playing;
        if (playing_)
            follow();
        else if (followTimer_)
            followTimer_->cancel();
    }
    refreshLabel();
}

// While the tab plays only: the page turns to the playing row.
void TabPhonePager::follow() {
    if (!playing_) return;
    if (const auto beat = tabs_.playback().playingBeat(ref_))
        if (const auto staff = renderer())
            if (const auto row = staff->rowOf(beat->first); row && page_ != static_cast<int>(*row))
                setPage(static_cast<int>(*row));
    // Repainting moves the playing highlight within a row even when the page stays the same.
    for (Page* page : pages_)
        page->update();
    // Each tick arms the next, 100 ms later. The handle is kept so that stopping or destruction
    // can cancel it.
    followTimer_ = tabs_.model().clock()->singleShot(std::chrono::milliseconds(100), this,
                                                     [this] { follow(); });
}

void TabPhonePager::tapped(int page, QPointF point) {
    const auto staff = renderer();
    if (!staff) return;
    // The renderer stacks all rows in one tall staff, so the point is moved down by the rows above
    // it: y 50 on page index 2 with rows 200 high becomes 450, which lies in row 2.
    const auto hit = staff->cursor(point + QPointF(0, staff->rowHeight() * page));
    if (!hit) return;
    // Writing starts once the tap is known to hit a beat; a tap on a staff without beats changes
    // nothing.
    setEditing(true);
    auto state = tabs_.state(ref_, song_);
    if (!state) return;
    state->cursor = *hit;
    state->anchor.reset();
    tabs_.setState(ref_.id, *state);
}

void TabPhonePager::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    rebuildPages();
    // The same page has a new offset after a resize: index 2 lies at 640 for width 320 and at 800
    // for width 400.
    if (page_) setPage(*page_);
    refreshLabel();
}

}  // namespace cadrillo
