/*
 * Lays out the whole page as a list of row tops, but makes a row's widgets only once the row meets
 * the viewport. setRows drops the old widgets, computes the tops and sizes the white stack; fill
 * then adds the rows in sight, and runs again after each scroll and resize. Rows once made stay
 * until the next setRows. The range warning is a child of the scroll area, not of the stack, so it
 * stays in its corner while the page moves.
 */
#include "app/score/views/ScorePageArea.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "app/kit/BundledFonts.h"
#include "app/kit/SymbolIcons.h"
#include "app/score/views/ScoreCaretMark.h"
#include "app/score/views/ScoreCursor.h"
#include "app/score/views/ScoreRowCanvas.h"
#include "app/score/views/ScoreView.h"

namespace cadrillo {

namespace {

// The narrowest page, in staff spaces.
constexpr double minimumSpaces = 30;
constexpr int warningMargin = 10;

// The rows' white ground with rounded corners.
class RowStack : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(rect(), 10, 10);
    }
};

}  // namespace

ScoreRowEntry::ScoreRowEntry(ScoreView& view, const ScoreRows& rows, std::size_t index, double sp,
                             QWidget* parent)
    : QWidget(parent), view_(view), id_(rows.rows[index].id) {
    const ScoreRows::Row& row = rows.rows[index];
    // The three layers are siblings stacked in order of creation: notes at the bottom, then the
    // cursor, then the caret.
    canvas_ = new ScoreRowCanvas({row, rows.page.title, rows.page.titleY, sp, true}, this);
    // Lets a press on the notes reach the entry, which passes it to the view.
    canvas_->setAttribute(Qt::WA_TransparentForMouseEvents);
    cursor_ = new ScoreCursor(view, id_, this);
    caret_ = new ScoreCaretMark(view, id_, this);
    // Only the height is fixed here; the width comes from setGeometry in ScorePageArea::fill, and
    // resizeEvent hands it on to the layers.
    setFixedHeight(canvas_->height());
}

void ScoreRowEntry::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    view_.clickRow(id_, event->position(), event->modifiers() & Qt::ShiftModifier);
    event->accept();
}

void ScoreRowEntry::resizeEvent(QResizeEvent*) {
    for (QWidget* layer : {static_cast<QWidget*>(canvas_), static_cast<QWidget*>(cursor_),
                           static_cast<QWidget*>(caret_)})
        layer->setGeometry(rect());
}

ScorePageArea::ScorePageArea(ScoreView& view, QWidget* parent)
    : QScrollArea(parent), view_(view), stack_(new RowStack), warning_(new QFrame(this)) {
    setWidget(stack_);
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // With both bars always shown, the viewport's size doesn't depend on the page's. Otherwise a
    // longer page could bring up a bar, narrow the viewport and call for another layout.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ScorePageArea::fill);

    // A click on the warning goes to the score beneath it.
    warning_->setAttribute(Qt::WA_TransparentForMouseEvents);
    warning_->setObjectName(QStringLiteral("rangeWarning"));
    auto* line = new QHBoxLayout(warning_);
    line->setContentsMargins(10, 6, 10, 6);
    line->setSpacing(6);
    auto* icon = new QLabel(warning_);
    icon->setPixmap(SymbolIcons::symbol("exclamationmark.triangle.fill", 12, QColor(0, 0, 0, 191),
                                        devicePixelRatioF()));
    warningText_ = new QLabel(warning_);
    warningText_->setFont(systemFont(12));
    line->addWidget(icon);
    line->addWidget(warningText_);
    warning_->hide();
}

double ScorePageArea::pageWidth() const {
    return viewport()->width();
}

// Keeps a pointer to the rows, not a copy: they must live, unchanged, until the next call, because
// fill reads them on every scroll.
void ScorePageArea::setRows(const ScoreRows& rows, double sp) {
    for (auto& [id, entry] : entries_)
        delete entry;
    entries_.clear();
    rows_ = &rows;
    sp_ = sp;
    tops_.clear();
    double y = 0;
    for (const ScoreRows::Row& row : rows.rows) {
        tops_.push_back(y);
        // Each height is rounded up so that rows start on whole points: 12.3 spaces at 8 points
        // are 98.4, so the next row starts 99 further down.
        y += std::ceil((row.bottom - row.top) * sp);
    }
    // A viewport narrower than 30 spaces leaves the page wider than itself, to be scrolled
    // sideways: at 8 points a space the page is at least 240 wide.
    const double width = std::max(pageWidth(), minimumSpaces * sp);
    stack_->resize(static_cast<int>(std::floor(width)), static_cast<int>(y));
    fill();
}

// Takes the row as an index into tops_; the answer needs no widget, so it also holds for rows not
// made yet.
std::optional<int> ScorePageArea::rowTop(std::int64_t row) const {
    if (row < 0 || row >= static_cast<std::int64_t>(tops_.size())) return std::nullopt;
    return static_cast<int>(tops_[static_cast<std::size_t>(row)]);
}

void ScorePageArea::fill() {
    // A resize can come before the first setRows.
    if (!rows_) return;
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    for (std::size_t index = 0; index < tops_.size(); ++index) {
        const std::int64_t id = rows_->rows[index].id;
        if (entries_.contains(id)) continue;
        const double rowTop = tops_[index];
        // The last row has no follower and ends where the stack ends.
        const double rowBottom =
            index + 1 < tops_.size() ? tops_[index + 1] : static_cast<double>(stack_->height());
        // Rows that only touch an edge are left out: with 0 to 600 in view, a row from 600 to 700
        // waits.
        if (rowBottom <= top || rowTop >= bottom) continue;
        auto* entry = new ScoreRowEntry(view_, *rows_, index, sp_, stack_);
        entry->setGeometry(0, static_cast<int>(rowTop), stack_->width(), entry->height());
        // A child added to a parent already on screen stays hidden until shown.
        entry->show();
        entries_[id] = entry;
    }
}

void ScorePageArea::updateMarks() {
    for (auto& [id, entry] : entries_) {
        entry->cursor()->update();
        entry->caret()->update();
    }
}

QString ScorePageArea::rangeWarning() const {
    // isVisibleTo asks whether the label was hidden itself, so the text is reported even while the
    // window is not on screen.
    return warning_->isVisibleTo(this) ? warningText_->text() : QString();
}

QWidget* ScorePageArea::rangeWarningLabel() const {
    return warning_;
}

// Builds up to two phrases and takes the stronger colour when any note is beyond the range. Two
// beyond and one stretch read "2 notes beyond the Violin's range · 1 note high or low for most
// players".
void ScorePageArea::setRangeWarning(const RangeCount& count, const QString& instrument) {
    if (count.isEmpty()) {
        warning_->hide();
        return;
    }
    const auto notes = [](int n) {
        return n == 1 ? QStringLiteral("1 note") : QString::number(n) + QStringLiteral(" notes");
    };
    QStringList phrases;
    if (count.beyond >= 1)
        phrases << notes(count.beyond) + QStringLiteral(" beyond the ") + instrument +
                       QStringLiteral("'s range");
    if (count.stretch >= 1)
        phrases << notes(count.stretch) + QStringLiteral(" high or low for most players");
    const QString fill = count.beyond >= 1 ? QStringLiteral("rgb(255, 204, 191)")
                                           : QStringLiteral("rgb(255, 235, 178)");
    warningText_->setText(phrases.join(QStringLiteral(" \u00B7 ")));
    warning_->setStyleSheet(
        QStringLiteral("QFrame#rangeWarning { background: %1; border-radius: 13px; } "
                       "QLabel { color: rgba(0, 0, 0, 191); background: transparent; }")
            .arg(fill));
    // The size must follow the new text and style before placeWarning, which measures back from
    // the bottom-right corner.
    warning_->adjustSize();
    warning_->show();
    warning_->raise();
    placeWarning();
}

void ScorePageArea::placeWarning() {
    // The viewport's geometry is in the scroll area's coordinates, as the warning's position is,
    // and leaves out the scroll bars.
    const QRect area = viewport()->geometry();
    warning_->move(area.right() - warningMargin - warning_->width(),
                   area.bottom() - warningMargin - warning_->height());
}

void ScorePageArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    placeWarning();
    // Sent on height changes too. It goes out before fill, so a listener that calls setRows has
    // its new rows filled in.
    emit widthChanged();
    fill();
}

}  // namespace cadrillo
