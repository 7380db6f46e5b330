/*
 * Paints the tool menu and turns a mouse release into a tool choice. Painting and hit testing both
 * take their rows from rowRect, so at full size the row that is drawn is the row that answers. The
 * controller owns the current tool; the menu keeps only its appearance value, which the two
 * animations drive and paintEvent reads as opacity and scale.
 */
#include "app/roll/views/RollToolMenu.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/kit/SymbolIcons.h"
#include "app/roll/RollController.h"
#include "app/roll/views/RollMotion.h"

namespace cadrillo {

RollToolMenu::RollToolMenu(RollController& roll, QWidget* parent) : QWidget(parent), roll_(roll) {
    const int rows = static_cast<int>(EnumNames<RollTool>::cases.size());
    // Padding above and below, the rows, and one pixel between neighbours: four rows would give 12
    // + 100 + 3 = 115.
    setFixedSize(menuWidth, 2 * padding + rows * rowHeight + (rows - 1));
    connect(&roll_, &RollController::toolsChanged, this, qOverload<>(&QWidget::update));
    Color::followTone(this);
}

QRect RollToolMenu::rowRect(RollTool tool) {
    // The enum value is the row number, so the tools must count up from 0 without gaps to fill the
    // fixed height. Value 2 starts at 6 + 2 * 26 = 58.
    const int index = static_cast<int>(tool);
    return {padding, padding + index * (rowHeight + 1), menuWidth - 2 * padding, rowHeight};
}

void RollToolMenu::setAppearance(double appearance) {
    appearance_ = appearance;
    update();
}

void RollToolMenu::appear() {
    RollMotion::run(*this, "appearance", RollMotion::progress(*this, "appearance", 0), 1,
                    RollMotion::quick, RollMotion::easeOut(),
                    [this](double value) { setAppearance(value); });
}

void RollToolMenu::disappear() {
    // Set before the fade starts, so a click during it goes to what lies beneath instead of
    // choosing a tool.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Starts from the present value, so a menu closed while still fading in does not jump.
    // deleteLater waits for the event loop, so the menu is not destroyed inside its own
    // animation's callback.
    RollMotion::run(
        *this, "appearance", appearance_, 0, RollMotion::quick, RollMotion::easeOut(),
        [this](double value) { setAppearance(value); }, [this] { deleteLater(); });
}

void RollToolMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(appearance_);
    const double scale = 0.92 + 0.08 * appearance_;
    painter.scale(scale, scale);
    QPainterPath panel;
    // The half-pixel inset puts the one-pixel border on pixel centres, sharp and wholly inside the
    // widget.
    panel.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(panel, QColor::fromRgbF(0.11f, 0.11f, 0.12f, 0.96f));
    painter.strokePath(panel, QPen(QColor::fromRgbF(1, 1, 1, 0.12f), 1));
    const QColor accent = PageAccent::of(this);
    const QColor ink = Color::ink();
    const QFont title = Font::text(Font::body);
    const QFont key = Font::text(Font::label, Font::bold);
    for (const auto& [tool, name] : EnumNames<RollTool>::cases) {
        const QRect row = rowRect(tool);
        const bool current = tool == roll_.tool();
        if (current) {
            QPainterPath back;
            back.addRoundedRect(row, 5, 5);
            painter.fillPath(back, QColor::fromRgbF(1, 1, 1, 0.1f));
        }
        const auto facts = RollTools::facts(tool);
        const QPixmap symbol =
            SymbolIcons::symbol(facts.symbolName, 14, current ? accent : ink, devicePixelRatioF());
        painter.drawPixmap(QRectF(row.left() + 10, row.center().y() - 7, 14, 14), symbol,
                           QRectF(symbol.rect()));
        painter.setPen(ink);
        painter.setFont(title);
        painter.drawText(row.adjusted(38, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromUtf8(facts.title.data(), qsizetype(facts.title.size())));
        painter.setPen(Color::mutedInk());
        painter.setFont(key);
        painter.drawText(row.adjusted(0, 0, -10, 0), Qt::AlignRight | Qt::AlignVCenter,
                         facts.key ? QString(QChar(*facts.key)).toUpper() : QStringLiteral("T"));
    }
}

// Taken here, so the grid under the menu never sees the press.
void RollToolMenu::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void RollToolMenu::mouseReleaseEvent(QMouseEvent* event) {
    // The row under the release decides, wherever the press was. A release in the padding or in
    // the gap between two rows sends nothing.
    for (const auto& [tool, name] : EnumNames<RollTool>::cases)
        if (rowRect(tool).contains(event->position().toPoint())) {
            roll_.perform(RollCommand::chooseTool(tool));
            return;
        }
}

}  // namespace cadrillo
