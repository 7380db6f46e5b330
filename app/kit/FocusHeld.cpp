#include "app/kit/FocusHeld.h"

namespace cadrillo {

FocusHeld::FocusHeld(QWidget* holder, const QWidget* moving) : holder_(holder) {
    // The window's own focus, which it keeps while another window is active.
    QWidget* focused = holder ? holder->window()->focusWidget() : nullptr;
    if (!moving || !focused || !moving->isAncestorOf(focused)) return;
    focused_ = focused;
    holder->setFocus(Qt::OtherFocusReason);
}

FocusHeld::~FocusHeld() {
    // Gone, or no longer shown: the focus stays on the holder rather than finding its own
    // way. Given elsewhere meanwhile, it stays there.
    if (!focused_ || !holder_ || !focused_->isVisible() ||
        holder_->window()->focusWidget() != holder_)
        return;
    focused_->setFocus(Qt::OtherFocusReason);
}

}  // namespace cadrillo
