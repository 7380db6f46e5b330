#include "app/pages/IdeaRecordButton.h"

#include <QPainter>
#include <QPainterPath>

#include "app/base/ThemeTone.h"
#include "app/kit/Color.h"
#include "app/kit/SymbolIcons.h"
#include "app/takes/TakesModel.h"

namespace cadrillo {

namespace {

constexpr double smallSymbol = 13;
constexpr double largeSymbol = 18;
constexpr int spacing = 6;
constexpr int padX = 12;
constexpr int padY = 6;
constexpr int glowMargin = 10;

QColor inkOnRed() {
    return ThemeTone::shared().neutral() ? QColor::fromRgbF(0.047f, 0.047f, 0.047f)
                                         : Color::fromRGB(RGBColor::themeBackground());
}

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

QFont wordFont() {
    QFont font;
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    return font;
}

QString word(bool recording) {
    return recording ? "Stop" : "Record an Idea";
}

// A soft red halo: rings of falling opacity out to `radius` around the shape.
void glow(QPainter& painter, const QPainterPath& shape, double radius) {
    const QColor red = Color::warning();
    painter.setBrush(Qt::NoBrush);
    for (int ring = static_cast<int>(radius); ring > 0; --ring) {
        const double alpha = 0.8 * (1.0 - ring / (radius + 1)) / radius * 2;
        painter.setPen(QPen(withAlpha(red, alpha), ring * 2.0));
        painter.drawPath(shape);
    }
}

}  // namespace

IdeaRecordButton::IdeaRecordButton(TakesModel& takes, bool large, QWidget* parent)
    : QAbstractButton(parent), takes_(takes), large_(large) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, &takes_.recording(),
            &TakeRecording::toggleIdeaRecording);
    connect(&takes_, &TakesModel::phaseChanged, this, &IdeaRecordButton::follow);
    connect(&takes_.recording(), &TakeRecording::recordingIdeaChanged, this,
            &IdeaRecordButton::follow);
    Color::followTone(this, [this] { update(); });
    follow();
}

bool IdeaRecordButton::recording() const {
    return takes_.recording().recordingIdea();
}

void IdeaRecordButton::follow() {
    const auto phase = takes_.phase();
    const bool songTake = phase != TakesModel::Phase::idle && !recording();
    setEnabled(phase != TakesModel::Phase::saving && !songTake);
    setAccessibleName(recording() ? "Stop recording the idea" : "Record an idea");
    setToolTip(recording() ? "Stop recording" : "Record an idea into the Inbox (no click)");
    updateGeometry();
    update();
}

QSize IdeaRecordButton::sizeHint() const {
    if (large_) return {largeSide + 2 * glowMargin, largeSide + 2 * glowMargin};
    const QFontMetrics metrics(wordFont());
    const int text = metrics.horizontalAdvance(word(recording()));
    const int height = std::max(metrics.height(), static_cast<int>(smallSymbol)) + 2 * padY;
    return {static_cast<int>(smallSymbol) + spacing + text + 2 * padX + 2 * glowMargin,
            height + 2 * glowMargin};
}

void IdeaRecordButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.4);
    const bool on = recording();
    const QColor red = Color::warning();
    const QColor fore = on ? inkOnRed() : red;
    const QRectF area = QRectF(rect()).adjusted(glowMargin, glowMargin, -glowMargin, -glowMargin);

    QPainterPath shape;
    if (large_) {
        shape.addEllipse(area);
    } else {
        const double radius = area.height() / 2;
        shape.addRoundedRect(area, radius, radius);
    }
    if (on) glow(painter, shape, large_ ? 10 : 8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? red : withAlpha(red, large_ ? 0.15 : 0.12));
    painter.drawPath(shape);
    painter.setPen(QPen(red, large_ ? 1.5 : 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);

    const qreal ratio = devicePixelRatioF();
    if (large_) {
        const QPixmap symbol =
            SymbolIcons::symbol(on ? "stop.fill" : "mic.fill", largeSymbol, fore, ratio);
        const QSizeF size = symbol.deviceIndependentSize();
        painter.drawPixmap(area.center() - QPointF(size.width() / 2, size.height() / 2), symbol);
        return;
    }
    const QPixmap symbol =
        SymbolIcons::symbol(on ? "stop.fill" : "record.circle", smallSymbol, fore, ratio);
    const QSizeF size = symbol.deviceIndependentSize();
    const double x = area.left() + padX;
    painter.drawPixmap(QPointF(x, area.center().y() - size.height() / 2), symbol);
    painter.setFont(wordFont());
    painter.setPen(fore);
    painter.drawText(QRectF(x + size.width() + spacing, area.top(),
                            area.right() - padX - (x + size.width() + spacing), area.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, word(on));
}

}  // namespace cadrillo
