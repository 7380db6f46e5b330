#include "app/window/SectionHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <numbers>
#include <vector>

#include "app/shell/BundledFonts.h"
#include "app/shell/Color.h"
#include "app/shell/SymbolIcons.h"
#include "app/window/SectionCollapse.h"
#include "app/window/WindowColors.h"

namespace cadrillo {

// The chevron, 12 points wide, and the title; the whole rectangle takes the click.
class SectionHeader::FoldButton : public QAbstractButton {
  public:
    explicit FoldButton(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

    void setState(const QString& title, bool collapsed) {
        setText(title);
        collapsed_ = collapsed;
        const QString help =
            (collapsed ? QStringLiteral("Show ") : QStringLiteral("Hide ")) + title;
        setToolTip(help);
        setAccessibleName(help);
        updateGeometry();
        update();
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(systemFont(SectionHeader::titleSize, QFont::DemiBold));
        return {12 + 6 + metrics.horizontalAdvance(text()) + 2, metrics.height()};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double chevron = 9;
        const QPixmap mark = SymbolIcons::symbol("chevron.right", chevron, WindowColors::line(), 2);
        painter.save();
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

// The title at the leading edge and the controls at the trailing edge of one line; where
// the width holds less than both, the controls go under the title, still at the trailing
// edge, rather than being squeezed into a part of themselves.
class SectionHeader::Line : public QLayout {
  public:
    Line(QWidget* lead, QWidget* trailing, QWidget* parent) : QLayout(parent) {
        setContentsMargins(0, 0, 0, 0);
        addChildWidget(lead);
        items_.push_back(new QWidgetItem(lead));
        if (trailing) {
            addChildWidget(trailing);
            items_.push_back(new QWidgetItem(trailing));
        }
    }
    ~Line() override {
        for (QLayoutItem* item : items_)
            delete item;
    }

    void addItem(QLayoutItem* item) override { items_.push_back(item); }
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override {
        return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
    }
    QLayoutItem* takeAt(int index) override {
        if (index < 0 || index >= count()) return nullptr;
        QLayoutItem* item = items_[static_cast<std::size_t>(index)];
        items_.erase(items_.begin() + index);
        return item;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override {
        const QSize lead = hint(0), trail = hint(1);
        if (fitsOneLine(width)) return std::max(lead.height(), trail.height());
        return lead.height() + lineGap + trail.height();
    }
    QSize sizeHint() const override {
        const QSize lead = hint(0), trail = hint(1);
        const int gap = trail.isEmpty() ? 0 : SectionHeader::spacing;
        return {lead.width() + gap + trail.width(), std::max(lead.height(), trail.height())};
    }
    QSize minimumSize() const override {
        const int width = std::max(hint(0).width(), hint(1).width());
        return {width, heightForWidth(width)};
    }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        const QSize lead = hint(0), trail = hint(1);
        if (fitsOneLine(rect.width())) {
            const int height = std::max(lead.height(), trail.height());
            place(0, QRect(rect.left(), rect.top() + (height - lead.height()) / 2,
                           rect.width() -
                               (trail.isEmpty() ? 0 : trail.width() + SectionHeader::spacing),
                           lead.height()));
            place(1,
                  QRect(rect.right() + 1 - trail.width(),
                        rect.top() + (height - trail.height()) / 2, trail.width(), trail.height()));
            return;
        }
        place(0, QRect(rect.left(), rect.top(), rect.width(), lead.height()));
        const int width = std::min(trail.width(), rect.width());
        place(1, QRect(rect.right() + 1 - width, rect.top() + lead.height() + lineGap, width,
                       trail.height()));
    }

  private:
    static constexpr int lineGap = 6;

    QSize hint(int index) const {
        QLayoutItem* item = itemAt(index);
        return item && !item->isEmpty() ? item->sizeHint() : QSize();
    }
    bool fitsOneLine(int width) const {
        const QSize trail = hint(1);
        return trail.isEmpty() || hint(0).width() + SectionHeader::spacing + trail.width() <= width;
    }
    void place(int index, const QRect& rect) {
        if (QLayoutItem* item = itemAt(index)) item->setGeometry(rect);
    }

    std::vector<QLayoutItem*> items_;
};

SectionHeader::SectionHeader(const QString& title, QWidget* trailing, QWidget* parent)
    : QWidget(parent), title_(title), trailing_(trailing) {
    auto* lead = new QWidget(this);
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
    new Line(lead, trailing_, this);
    connect(fold_, &QAbstractButton::clicked, this, [this] {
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
    refresh();
    QWidget::showEvent(event);
}

void SectionHeader::refresh() {
    const bool folding = key().has_value();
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
    if (content_) content_->setVisible(!collapsed);
    // Folded, the body takes no room at all.
    setMaximumHeight(collapsed ? 0 : QWIDGETSIZE_MAX);
}

}  // namespace cadrillo
