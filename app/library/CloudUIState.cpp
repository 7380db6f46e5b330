/*
 * Holds the cloud flags in members and signals their changes; only the folder-library choice
 * outlives the object, read once at construction and written through writeBoolSetting, which also
 * posts the key to the shared notices.
 */
#include "app/library/CloudUIState.h"

#include "app/base/SettingNotices.h"

#include "core/model/UserDefaults.h"

namespace cadrillo {

// Only the exact text "true" counts: "1" or "TRUE" reads as false.
bool readBoolSetting(const UserDefaults& defaults, std::string_view key) {
    return defaults.data(key) == "true";
}

void writeBoolSetting(UserDefaults& defaults, std::string_view key, bool value) {
    defaults.setData(key, value ? "true" : "false");
    SettingNotices::shared().post(key);
}

CloudUIState::CloudUIState(UserDefaults& defaults, QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      usingFolderLibrary_(readBoolSetting(defaults, usingFolderLibraryKey)) {}

void CloudUIState::setAccountLibraryReady(bool ready) {
    if (accountLibraryReady_ == ready) return;
    accountLibraryReady_ = ready;
    emit accountLibraryReadyChanged();
}

void CloudUIState::setShowingAccountSettings(bool showing) {
    if (showingAccountSettings_ == showing) return;
    showingAccountSettings_ = showing;
    emit showingAccountSettingsChanged();
}

void CloudUIState::setUsingFolderLibrary(bool using_) {
    // Stored ahead of the comparison and the signal, so a slot that reads the setting already
    // finds the new choice.
    writeBoolSetting(defaults_, usingFolderLibraryKey, using_);
    if (usingFolderLibrary_ == using_) return;
    usingFolderLibrary_ = using_;
    emit usingFolderLibraryChanged();
}

}  // namespace cadrillo
