// The open menus and panels, and the toast's timer on the app clock.

#include <chrono>

#include "app/roll/RollController.h"
#include "app/roll/RollFields.h"

namespace cadrillo {

using namespace RollFields;

RollMenus::RollMenus(RollController& controller, AppClock& clock)
    : controller_(controller), clock_(clock) {}

// The timer's callback holds a bare `this`, so a pending one must be cancelled before the object
// goes.
RollMenus::~RollMenus() {
    if (toastTask_) toastTask_->cancel();
}

// The signals are the controller's, since this class is no QObject. The other setters work the
// same way with menusChanged.
void RollMenus::setToast(std::optional<std::string> text) {
    if (assign(toast_, std::move(text))) emit controller_.toastChanged();
}

void RollMenus::setToolMenuAt(std::optional<RollPoint> point) {
    if (assign(toolMenuAt_, point)) emit controller_.menusChanged();
}

void RollMenus::setShortcutMenuAt(std::optional<RollPoint> point) {
    if (assign(shortcutMenuAt_, point)) emit controller_.menusChanged();
}

void RollMenus::setShortcutOnNote(bool on) {
    if (assign(shortcutOnNote_, on)) emit controller_.menusChanged();
}

void RollMenus::setAskingRepeat(bool on) {
    if (assign(askingRepeat_, on)) emit controller_.menusChanged();
}

void RollMenus::setShowingHistory(bool on) {
    if (assign(showingHistory_, on)) emit controller_.menusChanged();
}

void RollMenus::setShowingInspector(bool on) {
    if (assign(showingInspector_, on)) emit controller_.menusChanged();
}

void RollMenus::showToast(const std::string& text) {
    setToast(text);
    // Otherwise the earlier timer would clear the newer message: with toasts at 0 s and 2 s, the
    // second would vanish at 2.2 s, after only 0.2 s.
    if (toastTask_) toastTask_->cancel();
    // The cast turns fractional seconds into the clock's own duration type.
    const auto delay =
        std::chrono::duration_cast<AppClock::Duration>(std::chrono::duration<double>(toastSeconds));
    toastTask_ = clock_.singleShot(delay, &controller_, [this] { setToast(std::nullopt); });
}

}  // namespace cadrillo
