/*
 * Shows a history symbol with a dot while the model reports unseen versions, and opens the history
 * sheet at a click. Signals from the texts start a new reading of the badge, whose answer arrives
 * through a callback and sets dot and tooltip together. Opening the sheet marks the history as
 * seen, clears the dot and reads again.
 */
#include "app/songtools/views/HistoryButton.h"

#include <QPainter>

#include <chrono>

#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/kit/SymbolIcons.h"
#include "app/library/LibraryTexts.h"
#include "app/songtools/views/HistorySheet.h"

namespace cadrillo {

namespace {

// Where the symbol sits: room above and after it for the dot.
const QRectF symbolRect(2, 4, HistoryButton::symbolSize, HistoryButton::symbolSize);

}  // namespace

// decisions_ is built from the members owner_ and file_, not from the moved parameter, so both
// must be declared before it.
HistoryButton::HistoryButton(AppModel& model, LibraryTexts& texts, PackageRef owner,
                             std::string file, QString title, QWidget* parent)
    : QAbstractButton(parent),
      texts_(texts),
      owner_(owner),
      file_(std::move(file)),
      title_(std::move(title)),
      decisions_(model, texts, owner_, file_) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("History"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Color::followTone(this);
    connect(this, &QAbstractButton::clicked, this, &HistoryButton::openHistory);
    connect(&texts_, &LibraryTexts::historyChangedChanged, this, &HistoryButton::refreshBadge);
    connect(&texts_, &LibraryTexts::refreshTokenChanged, this, &HistoryButton::refreshBadge);
    showBadge(false);
    refreshBadge();
}

QSize HistoryButton::sizeHint() const {
    // Leaves room for the dot, which ends 3 right of the symbol. A symbol of 15 has its right edge
    // at 2 + 15 = 17, so the width is 20.5 cut to 20.
    return QSize(static_cast<int>(symbolRect.right() + 3.5), static_cast<int>(symbolRect.bottom()));
}

HistorySheet* HistoryButton::sheet() const {
    return sheet_;
}

void HistoryButton::openHistory() {
    // A sheet that is still there is used again. It deletes itself on closing, so this test relies
    // on sheet_ turning null then.
    if (!sheet_) {
        sheet_ = new HistorySheet(texts_, owner_, file_, title_, window());
        sheet_->setAttribute(Qt::WA_DeleteOnClose);
        PageAccent::set(sheet_, PageAccent::of(this));
    }
    sheet_->open();
    decisions_.markSeen(std::chrono::system_clock::now());
    // Every version read so far is seen now.
    showBadge(false);
    refreshBadge();
}

// Numbers each reading so that only the latest answer counts. If reading 5 starts before 4 has
// answered, the answer to 4 is dropped and reading_ stays true until 5 arrives.
void HistoryButton::refreshBadge() {
    const std::uint64_t asked = ++asked_;
    reading_ = true;
    decisions_.hasUnseenConcurrentLater(this, [this, asked](bool badge) {
        if (asked != asked_) return;
        reading_ = false;
        showBadge(badge);
        emit badgeRead();
    });
}

void HistoryButton::showBadge(bool badge) {
    badge_ = badge;
    setToolTip(HistoryBadge::help(badge_, title_));
    update();
}

void HistoryButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(symbolRect.topLeft(),
                       SymbolIcons::symbol("clock.arrow.circlepath", symbolSize, Color::mutedInk(),
                                           devicePixelRatioF()));
    if (!badge_) return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(PageAccent::of(this));
    painter.drawEllipse(
        QRectF(symbolRect.right() + 3 - dotSize, symbolRect.top() - 2, dotSize, dotSize));
}

}  // namespace cadrillo
