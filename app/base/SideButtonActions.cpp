/*
 * Reads the four side-button choices from the user's stored settings, each through one helper that
 * turns the stored text into a case or falls back to that button's default.
 */
#include "app/base/SideButtonActions.h"

#include "core/model/UserDefaults.h"

namespace cadrillo::SideButtons {

namespace {

template <class E>
E stored(const UserDefaults& defaults, std::string_view key, E fallback) {
    const auto text = defaults.data(key);
    if (!text) return fallback;
    // A text naming no case, such as "zoom" under backWheelKey, gives an empty optional here and
    // so zoomTime.
    return enumFromName<E>(*text).value_or(fallback);
}

}  // namespace

SideButtonClick backButtonClick(const UserDefaults& defaults) {
    return stored(defaults, backClickKey, SideButtonClick::undo);
}

SideButtonClick forwardButtonClick(const UserDefaults& defaults) {
    return stored(defaults, forwardClickKey, SideButtonClick::redo);
}

SideButtonWheel backButtonWheel(const UserDefaults& defaults) {
    return stored(defaults, backWheelKey, SideButtonWheel::zoomTime);
}

SideButtonWheel forwardButtonWheel(const UserDefaults& defaults) {
    return stored(defaults, forwardWheelKey, SideButtonWheel::zoomPitch);
}

}  // namespace cadrillo::SideButtons
