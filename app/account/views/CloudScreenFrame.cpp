/*
 * Builds the screen from nested layouts: a scroll area fills the frame, its page holds the
 * margins, and stretches centre the column that carries the logo and the content. Scroll area,
 * viewport and page stay unfilled, so the colour laid down in paintEvent shows through all three.
 */
#include "app/account/views/CloudScreenFrame.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>

#include "app/kit/Color.h"
#include "app/kit/LaunchLogo.h"

namespace cadrillo {

CloudScreenFrame::CloudScreenFrame(bool showsLogo, QWidget* content, QWidget* parent)
    : QWidget(parent), showsLogo_(showsLogo), content_(content) {
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);

    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(sideMargin, endMargin, sideMargin, endMargin);
    outer->setSpacing(0);
    // This stretch and its twin below the row share the spare height, which centres a short
    // column. With content taller than the window both shrink to nothing and the page scrolls.
    outer->addStretch(1);

    // The column takes the width up to its limit; what is left goes to both sides.
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addStretch(1);
    column_ = new QWidget;
    column_->setMaximumWidth(columnWidth);
    column_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The factor 1000 against 1 and 1 gives the column practically all the width until its maximum
    // stops it. A window 600 wide leaves 520 between the margins: the column takes 420 and each
    // side 50.
    row->addWidget(column_, 1000);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);

    auto* stack = new QVBoxLayout(column_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    if (showsLogo_) {
        auto* logo = new QLabel;
        logo->setObjectName(QStringLiteral("logo"));
        // The logo is rendered in device pixels and then tagged with the ratio: at ratio 2 the
        // image is 240 pixels wide but still fills 120 points, sharp.
        const qreal ratio = devicePixelRatioF();
        QImage image = LaunchLogo::image(QSize(logoSide, logoSide) * ratio);
        image.setDevicePixelRatio(ratio);
        logo->setPixmap(QPixmap::fromImage(image));
        logo->setFixedSize(logoSide, logoSide);
        stack->addWidget(logo, 0, Qt::AlignHCenter);
        stack->addSpacing(logoSpace);
    }
    stack->addWidget(content_);

    scroll_->setWidget(page);
    // The scroll area fills its widget's background; the frame's ground shows instead.
    page->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);
    Color::followTone(this);
}

void CloudScreenFrame::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Color::ground());
}

}  // namespace cadrillo
