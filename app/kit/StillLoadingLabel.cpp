/*
 * Puts a mark and a wrapping line of text side by side in one row. The mark comes from a factory
 * held once for the whole program, or from the built-in Mark when none is set. The factory is read
 * in the constructor, so setting it changes only labels built afterwards.
 */
#include "app/kit/StillLoadingLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <cmath>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"

namespace cadrillo {

// A cymbal seen from the side: a thin ellipse with its bell.
class StillLoadingLabel::Mark : public QWidget {
  public:
    Mark(double size, QWidget* parent) : QWidget(parent), size_(size) {
        // Rounds up so a fractional size still fits: 13.5 gives a 14 by 14 widget, while the
        // drawing keeps 13.5.
        const int side = static_cast<int>(std::ceil(size));
        setFixedSize(side, side);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Asked for at each paint rather than stored in the mark.
        const QColor accent = PageAccent::of(this);
        painter.setPen(QPen(accent, std::max(1.0, size_ / 12)));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(size_ * 0.06, size_ * 0.46, size_ * 0.88, size_ * 0.2));
        painter.setBrush(accent);
        painter.drawEllipse(QRectF(size_ * 0.4, size_ * 0.38, size_ * 0.2, size_ * 0.14));
        painter.drawLine(QPointF(size_ * 0.5, size_ * 0.66), QPointF(size_ * 0.5, size_ * 0.94));
    }

  private:
    double size_;
};

namespace {

// The static is built on first use, so the factory can be set however early that happens.
StillLoadingLabel::MarkFactory& markFactory() {
    static StillLoadingLabel::MarkFactory factory;
    return factory;
}

}  // namespace

void StillLoadingLabel::setMarkFactory(MarkFactory factory) {
    markFactory() = std::move(factory);
}

StillLoadingLabel::StillLoadingLabel(const QString& text, double size, QWidget* parent)
    : QWidget(parent), text_(new QLabel(text, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    text_->setFont(Font::text(Font::label));
    text_->setWordWrap(true);
    text_->setTextFormat(Qt::PlainText);
    QWidget* mark = markFactory() ? markFactory()(size, this) : new Mark(size, this);
    row->addWidget(mark, 0, Qt::AlignVCenter);
    row->addWidget(text_, 1);
    Color::followTone(this, [this] { Color::setTextColor(text_, Color::mutedInk()); });
}

QString StillLoadingLabel::text() const {
    return text_->text();
}

}  // namespace cadrillo
