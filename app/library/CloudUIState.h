#pragma once

// The flags the cloud screens and the library controller share. Setters signal only
// when the value changes; the folder-library choice is written to the settings on
// every assignment.

#include <QObject>

#include <functional>
#include <string_view>

namespace cadrillo {

class UserDefaults;

class CloudUIState : public QObject {
    Q_OBJECT

  public:
    static constexpr std::string_view usingFolderLibraryKey = "cloud.usingFolderLibrary";

    // Reads the folder-library choice from the settings (false when missing).
    explicit CloudUIState(UserDefaults& defaults, QObject* parent = nullptr);

    // The account library is the open library and may be shown and synced.
    bool accountLibraryReady() const { return accountLibraryReady_; }
    void setAccountLibraryReady(bool ready);

    bool showingAccountSettings() const { return showingAccountSettings_; }
    void setShowingAccountSettings(bool showing);

    // The user keeps the library in a folder of their own, not in the account library.
    bool usingFolderLibrary() const { return usingFolderLibrary_; }
    void setUsingFolderLibrary(bool using_);

    // Installed by the sync driver while it runs; called on the main thread when the
    // library folder changed outside the application.
    std::function<void()> libraryChanged;

  signals:
    void accountLibraryReadyChanged();
    void showingAccountSettingsChanged();
    void usingFolderLibraryChanged();

  private:
    UserDefaults& defaults_;
    bool accountLibraryReady_ = false;
    bool showingAccountSettings_ = false;
    bool usingFolderLibrary_ = false;
};

// Booleans in the settings are the texts "true" and "false".
bool readBoolSetting(const UserDefaults& defaults, std::string_view key);
void writeBoolSetting(UserDefaults& defaults, std::string_view key, bool value);

}  // namespace cadrillo
