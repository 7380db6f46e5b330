/*
 * Passes a written setting's key to whoever is connected, through one object that is never
 * deleted.
 */
#include "app/base/SettingNotices.h"

namespace cadrillo {

SettingNotices& SettingNotices::shared() {
    static auto* notices = new SettingNotices;
    return *notices;
}

void SettingNotices::post(std::string_view key) {
    emit changed(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
}

}  // namespace cadrillo
