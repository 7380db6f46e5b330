/*
 * Draws a section's title line and holds its content, both following the fold state of the key
 * above them. A click on the fold button only toggles that key in the shared SectionCollapse; its
 * signal then makes the connected headers and bodies read the state again and show or hide their
 * parts. Sections under the same key therefore fold together, and the button's flag is merely a
 * copy for painting.
 */
#include "app/window/SectionHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <numbers>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/LeadAndTrailingLine.h"
#include "app/kit/SymbolIcons.h"
#include "app/window/SectionCollapse.h"
#include "app/window/WindowColors.h"

namespace cadrillo {

// The chevron, 12 points wide, and the title; the whole rectangle takes the click.
class SectionHeader::FoldButton : public QAbstractButton {
  public:
    explicit FoldButton(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        // The button can be reached with Tab, while a click leaves the focus where it was.
        setFocusPolicy(Qt::TabFocus);
    }

    void setState(const QString& title, bool collapsed) {
        setText(title);
        collapsed_ = collapsed;
        // Names what a click will do, not the present state: a folded "Albums" reads "Show
        // Albums".
        const QString help =
            (collapsed ? QStringLiteral("Show ") : QStringLiteral("Hide ")) + title;
        setToolTip(help);
        setAccessibleName(help);
        updateGeometry();
        update();
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(systemFont(SectionHeader::titleSize, QFont::DemiBold));
        // 12 and 6 make the 18 at which paintEvent starts the title, in the same font, so change
        // them together. A title 80 wide asks for 100.
        return {12 + 6 + metrics.horizontalAdvance(text()) + 2, metrics.height()};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double chevron = 9;
        const QPixmap mark = SymbolIcons::symbol("chevron.right", chevron, WindowColors::line(), 2);
        painter.save();
        // Moves the origin to the middle of the 12 wide chevron column, so the rotation turns the
        // mark in place. Drawn from -4.5 to 4.5, it covers 1.5 to 10.5 across.
        painter.translate(6, height() / 2.0);
        if (!collapsed_) painter.rotate(90);
        painter.drawPixmap(QPointF(-chevron / 2, -chevron / 2), mark);
        painter.restore();
        painter.setFont(systemFont(SectionHeader::titleSize, QFont::DemiBold));
        painter.setPen(Color::ink());
        painter.drawText(QRectF(18, 0, width() - 18, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text());
    }

  private:
    bool collapsed_ = false;
};

SectionHeader::SectionHeader(const QString& title, QWidget* trailing, QWidget* parent)
    : QWidget(parent), title_(title), trailing_(trailing) {
    auto* lead = new QWidget(this);
    // The label and the button both exist from the start; refresh() shows one of them, depending
    // on whether there is a key.
    plainTitle_ = new QLabel(title, lead);
    fold_ = new FoldButton(lead);
    auto* row = new QHBoxLayout(lead);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    plainTitle_->setTextFormat(Qt::PlainText);
    plainTitle_->setFont(systemFont(titleSize, QFont::DemiBold));
    row->addWidget(plainTitle_);
    row->addWidget(fold_);
    row->addStretch(1);
    // Where the width is short the controls go under the title rather than being squeezed.
    new LeadAndTrailingLine(lead, trailing_, spacing, this);
    connect(fold_, &QAbstractButton::clicked, this, [this] {
        // The key is looked up at the click, so one set after construction works too.
        if (const auto key = this->key()) SectionCollapse::shared().toggle(*key);
    });
    connect(&SectionCollapse::shared(), &SectionCollapse::collapsedChanged, this,
            &SectionHeader::refresh);
    Color::followTone(this, [this] { refresh(); });
}

QAbstractButton* SectionHeader::foldButton() const {
    return key() ? fold_ : nullptr;
}

std::optional<QString> SectionHeader::key() const {
    return CollapseKey::of(this);
}

bool SectionHeader::isCollapsed() const {
    const auto key = this->key();
    return key && SectionCollapse::shared().isCollapsed(*key);
}

void SectionHeader::showEvent(QShowEvent* event) {
    // The header may have been placed under its keyed ancestor only after construction, so the key
    // is read again at each show.
    refresh();
    QWidget::showEvent(event);
}

void SectionHeader::refresh() {
    const bool folding = key().has_value();
    // False without a key, so a section that cannot fold keeps its controls visible.
    const bool collapsed = isCollapsed();
    plainTitle_->setVisible(!folding);
    Color::setTextColor(plainTitle_, Color::ink());
    fold_->setVisible(folding);
    fold_->setState(title_, collapsed);
    if (trailing_) {
        trailing_->setVisible(!collapsed);
        Color::setTextColor(trailing_, Color::mutedInk());
    }
}

SectionBody::SectionBody(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The layout makes the content a child of this widget, which then deletes it.
    if (content_) column->addWidget(content_);
    connect(&SectionCollapse::shared(), &SectionCollapse::collapsedChanged, this,
            &SectionBody::refresh);
}

void SectionBody::showEvent(QShowEvent* event) {
    refresh();
    QWidget::showEvent(event);
}

void SectionBody::refresh() {
    const auto key = CollapseKey::of(this);
    const bool collapsed = key && SectionCollapse::shared().isCollapsed(*key);
    // The content is hidden rather than the body itself, which stays in its parent's layout;
    // opening the section lifts the height limit again.
    if (content_) content_->setVisible(!collapsed);
    // Folded, the body takes no room at all.
    setMaximumHeight(collapsed ? 0 : QWIDGETSIZE_MAX);
}

}  // namespace cadrillo
