/*
 * Turns a used amount and an optional limit into a line of text and, when there is a limit, a
 * painted bar. The values are fixed at construction; fraction() feeds both the bar's length and
 * the choice of its colour, so the two agree.
 */
#include "app/account/views/SpaceMeter.h"

#include <QBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "app/account/views/CloudText.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"

namespace cadrillo {

namespace {

// The fill colour is handed in once and kept, while the track colour is read at each paint.
class MeterBar : public QWidget {
  public:
    MeterBar(double fraction, QColor fill) : fraction_(fraction), fill_(std::move(fill)) {
        setFixedHeight(SpaceMeter::barHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        Color::followTone(this);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double radius = height() / 2.0;
        QPainterPath track;
        track.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(track, Color::cardFill());
        // The fraction may exceed 1, so it is capped here: 3000 of 1000 bytes gives 3 and fills
        // the bar exactly.
        const double width = std::min(fraction_, 1.0) * this->width();
        if (width <= 0) return;
        QPainterPath filled;
        // A short fill gets a narrower horizontal radius: at height 8 the radius is 4, but a width
        // of 2 gives 1.
        filled.addRoundedRect(QRectF(0, 0, width, height()), std::min(radius, width / 2), radius);
        painter.fillPath(filled, fill_);
    }

  private:
    double fraction_;
    QColor fill_;
};

}  // namespace

double SpaceMeter::fraction(std::int64_t used, std::optional<std::int64_t> limit) {
    // A missing, zero or negative limit returns before the division.
    if (!limit || *limit < 1) return 0;
    return static_cast<double>(used) / static_cast<double>(*limit);
}

QString SpaceMeter::amount(std::int64_t bytes) {
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QString SpaceMeter::text(std::int64_t used, std::optional<std::int64_t> limit) {
    if (limit)
        return amount(used) + QStringLiteral(" of ") + amount(*limit) + QStringLiteral(" used");
    return amount(used) + QStringLiteral(" used · no limit");
}

SpaceMeter::SpaceMeter(std::int64_t used, std::optional<std::int64_t> limit, QWidget* parent)
    : QWidget(parent), used_(used), limit_(limit) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Without a limit bar_ stays null, so callers of bar() must check it.
    if (limit_) {
        bar_ = new MeterBar(fraction(used_, limit_), fillColor());
        layout->addWidget(bar_);
    }
    label_ = toneLabel(text(used_, limit_), systemFont(12), &Color::mutedInk);
    layout->addWidget(label_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QColor SpaceMeter::fillColor() const {
    // The threshold itself counts as a warning: 900 of 1000 is 0.9 and warns, 890 does not.
    return fraction(used_, limit_) >= warningFraction ? Color::warning() : Color::defaultAccent();
}

}  // namespace cadrillo
