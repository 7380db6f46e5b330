/*
 * Adds a busy state to a page button by swapping the title for a centred spinner. The press
 * action, the enabled state and the size are all worked out from busy_, allowed_ and the stored
 * title_, not from the text currently set. The owner sets busy and allowed independently, in
 * either order.
 */
#include "app/account/views/CloudButton.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

#include "app/account/views/BusySpinner.h"
#include "app/kit/Color.h"

namespace cadrillo {

CloudButton::CloudButton(const QString& title, bool primary, std::function<void()> action,
                         QWidget* parent)
    : PageButton(title, primary, parent), title_(title) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    spinner_ = new BusySpinner(this);
    spinner_->hide();
    if (primary) spinner_->setInk(Color::ground());
    // An empty action is accepted, and such a button does nothing when pressed.
    connect(this, &QAbstractButton::clicked, this, [this, action = std::move(action)] {
        if (!busy_ && action) action();
    });
}

void CloudButton::setBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    // The title keeps its place by keeping the size hint; only its drawing goes.
    setText(busy_ ? QString() : title_);
    spinner_->setVisible(busy_);
    updateEnabled();
}

void CloudButton::setAllowed(bool allowed) {
    allowed_ = allowed;
    updateEnabled();
}

// Allowing the button while it is busy does not enable it yet; the stored flag takes effect when
// setBusy(false) comes through here.
void CloudButton::updateEnabled() {
    setEnabled(allowed_ && !busy_);
}

QSize CloudButton::sizeHint() const {
    // Measured on the title, also while the spinner stands in for it.
    const QFontMetricsF metrics(font());
    const double width = metrics.horizontalAdvance(title_) + 2 * PageButtonLook::horizontalPadding;
    const double height = std::max(
        {PageButtonLook::minimumHeight, metrics.height(), static_cast<double>(minimumLabelHeight)});
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

// A minimum width of 0 lets a layout make the button narrower than its title, while the height is
// never given up.
QSize CloudButton::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void CloudButton::resizeEvent(QResizeEvent* event) {
    PageButton::resizeEvent(event);
    // In a button of 200 by 32 the 16-wide spinner lands at x = 92, y = 8.
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

}  // namespace cadrillo
