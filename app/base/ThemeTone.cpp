/*
 * Keeps one tone flag for the process; a change is stored before it is signalled, so listeners
 * read the new value.
 */
#include "app/base/ThemeTone.h"

namespace cadrillo {

ThemeTone& ThemeTone::shared() {
    static ThemeTone* const tone = new ThemeTone;
    return *tone;
}

void ThemeTone::setNeutral(bool neutral) {
    if (neutral == neutral_) return;
    neutral_ = neutral;
    emit neutralChanged();
}

}  // namespace cadrillo
