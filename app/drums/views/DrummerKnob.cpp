/*
 * Paints a dial and turns vertical drags and accessibility steps into whole numbers handed to the
 * commit callback. A press on the dial stores its height, moves derive a draft from it, and the
 * release clears the drag state before committing at most once. Painting and the number label both
 * read shownValue(), which prefers the draft to value_. Nothing here writes value_ after
 * construction, so a committed number reaches the display only when the owner builds a new knob.
 */
#include "app/drums/views/DrummerKnob.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/kit/SymbolIcons.h"

namespace cadrillo {

namespace {

// The knob to assistive tools: its title, the committed value's text, and steps up and
// down.
class KnobAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit KnobAccessible(DrummerKnob* knob) : QAccessibleWidget(knob, QAccessible::Dial) {}

    // The cast holds because knobFactory() creates this interface only for objects with the knob's
    // class name.
    DrummerKnob* knob() const { return static_cast<DrummerKnob*>(widget()); }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return knob()->title();
        // Reads the committed value, so a drag in progress is not announced.
        if (t == QAccessible::Value) return knob()->valueText();
        return QAccessibleWidget::text(t);
    }
    // Qt reaches the value interface through this hook; without the override the base class would
    // not offer this object's one.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    void doAction(const QString& name) override {
        if (name == increaseAction()) knob()->adjust(1);
        if (name == decreaseAction()) knob()->adjust(-1);
    }
    QVariant currentValue() const override { return QVariant::fromValue(knob()->value()); }
    // Direct writes are ignored, and the limits and step below are reported as invalid variants.
    // Changes from assistive tools go through the two actions above.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return {}; }
    QVariant minimumValue() const override { return {}; }
    QVariant minimumStepSize() const override { return {}; }
};

QAccessibleInterface* knobFactory(const QString& name, QObject* object) {
    // Qt passes the class name with its namespace, so renaming either one means changing this
    // string too. For other names the null result lets Qt go on to its other factories.
    if (name == QLatin1String("cadrillo::DrummerKnob") && object && object->isWidgetType())
        return new KnobAccessible(static_cast<DrummerKnob*>(object));
    return nullptr;
}

}  // namespace

// A reversed range collapses to the lower bound: 10 to 5 becomes 10 to 10, which keeps std::clamp
// valid later. An empty format falls back to plain digits, so format_ can be called without a
// check.
DrummerKnob::DrummerKnob(const QString& title, std::int64_t value, std::int64_t lower,
                         std::int64_t upper, Format format, std::optional<bool> locked,
                         QWidget* parent)
    : QWidget(parent),
      title_(title),
      value_(value),
      lower_(lower),
      upper_(std::max(lower, upper)),
      format_(format ? std::move(format) : [](std::int64_t v) { return QString::number(v); }),
      locked_(locked) {
    // The static initialiser runs once per process, so many knobs still register a single factory.
    static const bool installed = [] {
        QAccessible::installFactory(knobFactory);
        return true;
    }();
    (void)installed;
    setAccessibleName(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // Reserves the space that paintEvent() draws the dial in; it has to match dialRect(), which
    // starts at y = 0.
    column->addSpacing(static_cast<int>(dialSize));
    number_ = new QLabel;
    number_->setFont(Font::text(Font::label));
    number_->setAlignment(Qt::AlignCenter);
    column->addWidget(number_, 0, Qt::AlignHCenter);
    auto* caption = new QHBoxLayout;
    caption->setSpacing(3);
    auto* name = new QLabel(title);
    name->setFont(systemFont(11, QFont::DemiBold));
    caption->addWidget(name);
    // An empty optional means no lock button at all, while false shows an open lock. A click only
    // calls toggleLock; the icon and texts keep the state given at construction.
    if (locked_) {
        lock_ = new QToolButton;
        lock_->setAutoRaise(true);
        lock_->setIcon(SymbolIcons::icon(*locked_ ? "lock.fill" : "lock.open", 12,
                                         *locked_ ? PageAccent::of(this) : Color::mutedInk()));
        lock_->setToolTip(*locked_ ? QStringLiteral("Locked: presets leave it as it is")
                                   : QStringLiteral("Lock it so presets leave it as it is"));
        lock_->setAccessibleName((*locked_ ? QStringLiteral("Unlock ") : QStringLiteral("Lock ")) +
                                 title);
        connect(lock_, &QToolButton::clicked, this, [this] {
            if (toggleLock) toggleLock();
        });
        caption->addWidget(lock_);
    }
    column->addLayout(caption);
    column->setAlignment(caption, Qt::AlignHCenter);
    Color::followTone(this, [this, name] {
        Color::setTextColor(name, Color::mutedInk());
        Color::setTextColor(number_, Color::ink());
    });
    setMinimumWidth(static_cast<int>(dialSize) + 8);
    showValue();
}

double DrummerKnob::draftFor(double dragStart, double up, std::int64_t lower, std::int64_t upper) {
    const double range = static_cast<double>(upper - lower);
    // On a range of 0 to 100, a drag from 50 going 40 points up gives 50 + 40 * 100 / 160 = 75.
    // The result stays fractional, so small movements add up before rounding.
    return std::clamp(dragStart + up * range / travel, static_cast<double>(lower),
                      static_cast<double>(upper));
}

std::int64_t DrummerKnob::rounded(double value) {
    return static_cast<std::int64_t>(std::round(value));
}

double DrummerKnob::fraction(std::int64_t shown, std::int64_t lower, std::int64_t upper) {
    // The divisor is at least 1, so a range with equal bounds gives 0 instead of dividing by zero.
    return static_cast<double>(shown - lower) /
           static_cast<double>(std::max<std::int64_t>(upper - lower, 1));
}

std::int64_t DrummerKnob::adjustStep(std::int64_t lower, std::int64_t upper) {
    const std::int64_t range = upper - lower;
    // A range of 39 steps by 1, 40 by 2 and 100 by 5.
    return range < 40 ? 1 : range / 20;
}

std::int64_t DrummerKnob::shownValue() const {
    return rounded(draft_ ? *draft_ : static_cast<double>(value_));
}

QString DrummerKnob::shownText() const {
    return number_->text();
}

QRectF DrummerKnob::dialRect() const {
    return {(width() - dialSize) / 2, 0, dialSize, dialSize};
}

void DrummerKnob::adjust(int direction) {
    // Steps from the committed value and ignores any draft. Near a bound the step is cut short: 98
    // plus 5 on a 0 to 100 range commits 100.
    const std::int64_t next =
        std::clamp(value_ + direction * adjustStep(lower_, upper_), lower_, upper_);
    if (commit) commit(next);
}

void DrummerKnob::showValue() {
    number_->setText(format_(shownValue()));
    update();
}

void DrummerKnob::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF dial = dialRect();
    const QPointF centre = dial.center();
    const double f = fraction(shownValue(), lower_, upper_);
    // The track is a 270-degree arc open at the bottom, from lower left clockwise.
    const QRectF ring = dial.adjusted(2, 2, -2, -2);
    const auto arc = [&](double part, const QColor& colour) {
        QPen pen(colour, 4);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. 225
        // degrees is the lower left, and the negative span runs clockwise.
        painter.drawArc(ring, 225 * 16, static_cast<int>(-270 * part * 16));
    };
    arc(1, Color::cardStroke());
    if (f > 0) arc(f, isEnabled() ? PageAccent::of(this) : Color::mutedInk());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Color::surface());
    painter.drawEllipse(dial.adjusted(9, 9, -9, -9));
    painter.translate(centre);
    // The pointer is drawn straight up from the centre, so the turn goes from -135 degrees at the
    // lower bound through 0 at the middle to 135 at the upper. It needs the translation to the
    // centre first.
    painter.rotate(f * 270 - 135);
    painter.setBrush(Color::ink());
    painter.drawRoundedRect(QRectF(-1.25, -9.18 - 5.4, 2.5, 10.8), 1.25, 1.25);
}

void DrummerKnob::mousePressEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    const QPointF centre = dialRect().center();
    // Only a left press inside the circle starts a drag; the corners of the dial's square do not
    // count. Ignored presses pass on to the parent widget.
    if (event->button() != Qt::LeftButton ||
        std::hypot(p.x() - centre.x(), p.y() - centre.y()) > dialSize / 2) {
        event->ignore();
        return;
    }
    pressY_ = p.y();
}

void DrummerKnob::mouseMoveEvent(QMouseEvent* event) {
    if (!pressY_) return;
    // Each draft is worked out from the value and height at the start of the drag, not from the
    // previous move, so rounding cannot build up.
    if (!dragStart_) dragStart_ = static_cast<double>(value_);
    // Widget y grows downwards, so press minus current height is positive for an upward drag.
    draft_ = draftFor(*dragStart_, *pressY_ - event->position().y(), lower_, upper_);
    showValue();
}

void DrummerKnob::mouseReleaseEvent(QMouseEvent*) {
    if (!pressY_) return;
    pressY_.reset();
    // The draft is copied and the drag state cleared before the callback runs, so commit sees a
    // knob at rest showing value_.
    const auto draft = draft_;
    draft_.reset();
    dragStart_.reset();
    showValue();
    // A press without a move leaves no draft, and a drag that rounds back to value_ commits
    // nothing.
    if (draft) {
        const std::int64_t next = rounded(*draft);
        if (next != value_ && commit) commit(next);
    }
}

}  // namespace cadrillo
