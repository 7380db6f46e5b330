/*
 * Reads the theme tone on each call, so a stored colour goes stale.
 */
#include "app/window/WindowColors.h"

#include "app/base/ThemeTone.h"

namespace cadrillo::WindowColors {

QColor line() {
    return ThemeTone::shared().neutral() ? QColor(99, 99, 102) : QColor(92, 113, 91);
}

}  // namespace cadrillo::WindowColors
