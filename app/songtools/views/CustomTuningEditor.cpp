#include "app/songtools/views/CustomTuningEditor.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

#include "app/base/ThemeTone.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/kit/PageButton.h"
#include "app/kit/Stepper.h"

namespace cadrillo {

namespace {

QColor stringNumberColor() {
    return ThemeTone::shared().neutral() ? QColor(99, 99, 102) : QColor(92, 113, 91);
}

// A borderless arrow that takes clicks over its whole rectangle.
class ArrowButton : public QToolButton {
  public:
    ArrowButton(bool up, QWidget* parent) : QToolButton(parent), up_(up) {
        setAutoRaise(true);
        setMinimumHeight(24);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(up ? QStringLiteral("Up a half step")
                             : QStringLiteral("Down a half step"));
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ink = Color::ink();
        if (isDown()) ink.setAlphaF(0.6f);
        painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // A chevron of the 13-point semibold symbol's size.
        const QPointF c = QRectF(rect()).center();
        const double half = 5, rise = up_ ? -2.5 : 2.5;
        painter.drawPolyline(QList<QPointF>{
            {c.x() - half, c.y() - rise}, {c.x(), c.y() + rise}, {c.x() + half, c.y() - rise}});
    }

  private:
    bool up_;
};

// The string's note name on a faint rounded tile, shrinking to 70 % to fit its width.
// With the focus, the up and down keys adjust it a half step, as its arrows do.
class NoteTile : public QWidget {
  public:
    NoteTile(std::function<void(int)> adjust, QWidget* parent)
        : QWidget(parent), adjust_(std::move(adjust)) {
        setMinimumHeight(34);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFocusPolicy(Qt::TabFocus);
    }

    void show(const QString& name, double size, const QColor& color) {
        name_ = name;
        size_ = size;
        color_ = color;
        update();
    }
    const QColor& color() const { return color_; }

    QSize sizeHint() const override { return {34, 34}; }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Up)
            adjust_(1);
        else if (event->key() == Qt::Key_Down)
            adjust_(-1);
        else
            QWidget::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(tile, Color::inkTone(0.07));
        double size = size_;
        while (size > size_ * 0.7 &&
               QFontMetricsF(Font::text(size, Font::bold)).horizontalAdvance(name_) > width() - 4)
            size -= 0.5;
        painter.setFont(Font::text(size, Font::bold));
        painter.setPen(color_);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, name_);
    }

  private:
    std::function<void(int)> adjust_;
    QString name_;
    double size_ = 15;
    QColor color_;
};

}  // namespace

CustomTuningEditor::CustomTuningEditor(Tuning start, QWidget* parent)
    : QWidget(parent),
      draft_(std::move(start)),
      count_(new QLabel(this)),
      stepper_(nullptr),
      strings_(new QWidget(this)),
      stringsRow_(new QHBoxLayout(strings_)),
      reset_(new QPushButton(QStringLiteral("Reset"), this)),
      use_(new QPushButton(QStringLiteral("Use Tuning"), this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // The stepper's own bounds never disable an arrow: the tuning's limits decide, and a
    // step they refuse leaves the draft as it was.
    constexpr double unbounded = std::numeric_limits<double>::infinity();
    stepper_ = new Stepper(
        draft_.stringCount(), -unbounded, unbounded, 1, [](double) { return QString(); }, this);
    stepper_->setAccessibleName(QStringLiteral("Strings"));
    connect(stepper_, &Stepper::valueChanged, this, [this](double value) {
        const bool more = value > draft_.stringCount();
        changeDraft([more](TuningDraft& d) { more ? d.addString() : d.dropString(); });
    });
    count_->setFont(systemFont(14));
    auto* top = new QHBoxLayout;
    top->addWidget(count_);
    top->addStretch(1);
    top->addWidget(stepper_);
    column->addLayout(top);

    stringsRow_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(strings_);

    auto* hint = new QLabel(
        QStringLiteral("Lowest string on the left. The arrows move a string a half step."), this);
    hint->setFont(systemFont(12));
    hint->setWordWrap(true);
    Color::followTone(hint, [hint] { Color::setTextColor(hint, Color::mutedInk()); });
    column->addWidget(hint);

    auto* buttons = new QHBoxLayout;
    reset_->setFlat(true);
    reset_->setAutoDefault(false);
    connect(reset_, &QPushButton::clicked, this,
            [this] { changeDraft([](TuningDraft& d) { d.reset(); }); });
    use_->setDefault(true);
    connect(use_, &QPushButton::clicked, this, [this] { emit useTuning(draft_.draft()); });
    buttons->addWidget(reset_);
    buttons->addStretch(1);
    buttons->addWidget(use_);
    column->addLayout(buttons);
    // Return presses the default button here too when the editor sits in a popover, not a
    // dialog.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (use_->isEnabled()) use_->click();
        });
    }

    Color::followTone(this, [this] {
        Color::setTextColor(count_, Color::ink());
        refresh();
    });
    rebuildColumns();
    refresh();
}

QColor CustomTuningEditor::noteColor(int string) const {
    return draft_.stringChanged(string) ? PageAccent::of(this) : Color::ink();
}

void CustomTuningEditor::changeDraft(const std::function<void(TuningDraft&)>& step) {
    const int before = draft_.stringCount();
    step(draft_);
    if (draft_.stringCount() != before) rebuildColumns();
    refresh();
}

void CustomTuningEditor::rebuildColumns() {
    // Called from the stepper and the reset button only, never from a column's own button.
    for (Column& column : columns_)
        delete column.number->parentWidget();
    columns_.clear();
    for (int s = 0; s < draft_.stringCount(); ++s) {
        auto* holder = new QWidget(strings_);
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        Column column;
        column.number = new QLabel(holder);
        column.number->setFont(systemFont(12));
        column.number->setAlignment(Qt::AlignCenter);
        column.up = new ArrowButton(true, holder);
        auto* tile = new NoteTile(
            [this, s](int halfSteps) {
                changeDraft([s, halfSteps](TuningDraft& d) { d.shift(s, halfSteps); });
            },
            holder);
        column.note = tile;
        column.down = new ArrowButton(false, holder);
        for (QWidget* item :
             {static_cast<QWidget*>(column.number), static_cast<QWidget*>(column.up), column.note,
              static_cast<QWidget*>(column.down)})
            layout->addWidget(item);
        connect(column.up, &QToolButton::clicked, this,
                [this, s] { changeDraft([s](TuningDraft& d) { d.shift(s, 1); }); });
        connect(column.down, &QToolButton::clicked, this,
                [this, s] { changeDraft([s](TuningDraft& d) { d.shift(s, -1); }); });
        stringsRow_->addWidget(holder, 1);
        holder->show();
        columns_.push_back(column);
    }
}

void CustomTuningEditor::refresh() {
    count_->setText(QString::fromStdString(draft_.countText()));
    stepper_->setValue(draft_.stringCount());
    stringsRow_->setSpacing(static_cast<int>(draft_.columnSpacing()));
    for (int s = 0; s < static_cast<int>(columns_.size()); ++s) {
        const Column& column = columns_[static_cast<std::size_t>(s)];
        column.number->setText(QString::number(draft_.stringNumber(s)));
        Color::setTextColor(column.number, stringNumberColor());
        const QString name = QString::fromStdString(draft_.noteName(s));
        static_cast<NoteTile*>(column.note)->show(name, draft_.noteSize(), noteColor(s));
        column.note->setAccessibleName(QStringLiteral("String %1").arg(draft_.stringNumber(s)));
        column.note->setAccessibleDescription(name);
    }
    reset_->setVisible(draft_.isChanged());
    use_->setEnabled(draft_.isChanged());
}

}  // namespace cadrillo
