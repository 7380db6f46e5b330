/*
 * Builds one widget for each row of the sheet in the constructor and from then on only recolours
 * and scrolls them. setCurrent takes the row being played, repaints the labels and glides to it
 * unless the user scrolled lately; showCurrent jumps there without animation. A click on a row
 * hands its start time to the seek callback. rows_ runs parallel to sheet_.rows, so one index,
 * current_ included, serves both.
 */
#include "app/follow/views/SyncedSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/follow/views/WordFlow.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/player/views/PanelScrollArea.h"

namespace cadrillo {

namespace {

// A row takes clicks on its whole rectangle, words and the space between them alike.
class SheetRow : public QWidget {
  public:
    explicit SheetRow(std::function<void()> click) : click_(std::move(click)) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

  protected:
    // Accepting the press makes this row the receiver of the release; by default a widget ignores
    // it and it passes to the parent.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A release outside the row does nothing, so a press can be cancelled by dragging off.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            click_();
    }

  private:
    std::function<void()> click_;
};

QLabel* text(const QString& words, double size) {
    auto* label = new QLabel(words);
    label->setFont(systemFont(size, QFont::Bold));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Labels keep the size of their text, so a layout neither stretches nor squeezes a word.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

QColor withOpacity(QColor color, double opacity) {
    // Scales the alpha the colour already has: 0.8 at an opacity of 0.55 becomes 0.44.
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

}  // namespace

SyncedSheet::SyncedSheet(FollowSheet sheet, QColor ink, QColor faint,
                         std::shared_ptr<AppClock> clock, std::function<void(Seconds)> seek,
                         QWidget* parent)
    : QScrollArea(parent),
      sheet_(std::move(sheet)),
      ink_(ink),
      faint_(faint),
      clock_(std::move(clock)),
      seek_(std::move(seek)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Hidden, but the vertical bar still holds the scroll position, which the animation and
    // showCurrent set through its value.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    // The full player's backdrop shows through.
    viewport()->setAutoFillBackground(false);
    // Rows fade out over the top 6 % and the bottom 10 % of the view.
    fadeAtEnds(this);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 40, 0, 40);
    column->setSpacing(22);
    for (const FollowSheet::Row& row : sheet_.rows) {
        QWidget* made = std::holds_alternative<FollowSheet::Line>(row)
                            ? lineRow(std::get<FollowSheet::Line>(row))
                            : instrumentalRow(std::get<FollowSheet::Instrumental>(row));
        rows_.push_back(made);
        column->addWidget(made);
    }
    column->addStretch(1);
    setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turned it on
    // No row is current yet, so all rows start in the colour of coming ones.
    paintRows();

    animation_ = new QPropertyAnimation(verticalScrollBar(), "value", this);
    animation_->setDuration(scrollMilliseconds);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    // Only the user's own scrolling triggers the bar's actions; ours set its value.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] {
        // The glide must stop or it would pull against the user's hand. The time noted next starts
        // the hold that setCurrent checks.
        animation_->stop();
        scrolledByHand_ = clock_->now();
    });
}

QColor SyncedSheet::rowColor(std::optional<std::size_t> current, std::size_t row, const QColor& ink,
                             const QColor& faint) {
    // With row 3 current, rows from 4 on get the ink at 55 %, row 3 the full ink and rows 0 to 2
    // the faint colour at 60 %. Without a current row all count as still to come.
    if (!current || row > *current) return withOpacity(ink, 0.55);
    if (row == *current) return ink;
    return withOpacity(faint, 0.6);
}

QWidget* SyncedSheet::lineRow(const FollowSheet::Line& line) {
    auto* row = new SheetRow([this, start = line.start] { seek_(start); });
    auto* flow = new WordFlow(9, 6, row);
    const bool hasChords =
        std::any_of(line.words.begin(), line.words.end(),
                    [](const FollowSheet::Word& w) { return !w.chords.empty(); });
    for (const FollowSheet::Word& word : line.words) {
        auto* item = new QWidget;
        item->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* stack = new QVBoxLayout(item);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        // Every word of a line with chords keeps a chord row, so the words share a baseline.
        if (hasChords) {
            auto* chords = new QWidget;
            chords->setAttribute(Qt::WA_TransparentForMouseEvents);
            chords->setMinimumHeight(18);
            auto* names = new QHBoxLayout(chords);
            names->setContentsMargins(0, 0, 0, 0);
            names->setSpacing(6);
            for (const FollowSheet::ChordMark& mark : word.chords)
                names->addWidget(text(QString::fromStdString(mark.name), 17), 0, Qt::AlignBottom);
            // Takes up the spare width, so the chord names stand at the word's left edge.
            names->addStretch(1);
            stack->addWidget(chords);
        }
        stack->addWidget(text(QString::fromStdString(word.text), 28));
        flow->addWidget(item);
    }
    return row;
}

QWidget* SyncedSheet::instrumentalRow(const FollowSheet::Instrumental& passage) {
    auto* row = new SheetRow([this, start = passage.start] { seek_(start); });
    auto* flow = new WordFlow(14, 6, row);
    // Added even when the passage has no chords, so the row has something to show and click.
    flow->addWidget(text(QString::fromUtf8("♪"), 22));
    for (const FollowSheet::ChordMark& mark : passage.chords)
        flow->addWidget(text(QString::fromStdString(mark.name), 22));
    return row;
}

void SyncedSheet::paintRows() {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // The search goes down through nested widgets, so it reaches chord names and words alike.
        const QColor color = rowColor(current_, i, ink_, faint_);
        for (QLabel* label : rows_[i]->findChildren<QLabel*>())
            Color::setTextColor(label, color);
    }
}

QColor SyncedSheet::shownColor(std::size_t row) const {
    // paintRows gives all labels of a row one colour, so the first speaks for the row; a row
    // without labels gives an invalid colour.
    const auto* text = rows_.at(row)->findChild<QLabel*>();
    return text ? text->palette().color(QPalette::WindowText) : QColor();
}

int SyncedSheet::scrollPosition(std::size_t row) const {
    const QWidget* target = rows_.at(row);
    // Brings the point at the anchor's share of the row's height to the same share of the view.
    // Were the anchor 0.4, a row at 500 and 50 high in a view of 400 would give 500 + 20 - 160 =
    // 360. Near the ends the clamp wins and the row sits off the anchor.
    const double y = target->y() + anchor * target->height() - anchor * viewport()->height();
    return std::clamp(static_cast<int>(std::lround(y)), verticalScrollBar()->minimum(),
                      verticalScrollBar()->maximum());
}

std::optional<int> SyncedSheet::scrollTarget() const {
    if (animation_->state() != QAbstractAnimation::Running) return std::nullopt;
    return animation_->endValue().toInt();
}

void SyncedSheet::setCurrent(std::optional<std::size_t> current) {
    // The first call only colours: the widget may not be laid out yet, so placing the row is left
    // to showCurrent.
    const bool first = !hasCurrent_;
    hasCurrent_ = true;
    if (current == current_ && !first) return;
    const bool changed = current != current_;
    current_ = current;
    if (changed) paintRows();
    if (first || !current) return;
    // During the hold the new row is coloured but the view stays put; the next change of row after
    // it scrolls again.
    const bool handLately =
        scrolledByHand_ && clock_->now() - *scrolledByHand_ <= AppClock::Duration(handScrollHold);
    if (handLately) return;
    animation_->stop();
    // Starting from the bar's present value lets a change in mid-glide carry on without a jump.
    animation_->setStartValue(verticalScrollBar()->value());
    animation_->setEndValue(scrollPosition(*current));
    animation_->start();
}

void SyncedSheet::showCurrent() {
    if (!current_) return;
    animation_->stop();
    // Applies a pending layout now, since scrollPosition reads the rows' places and heights, which
    // could otherwise be out of date.
    widget()->layout()->activate();
    verticalScrollBar()->setValue(scrollPosition(*current_));
}

}  // namespace cadrillo
