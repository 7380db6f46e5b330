#pragma once

// The application: registers the bundled fonts, starts the updater, makes the one
// delegate and builds its two windows: the main window "Cadrillo" with the delegate's
// models and four command groups, and the Settings window, which reads only settings.

#include <QObject>
#include <QPointer>

#include <memory>

#include "app/library/LibraryModels.h"

namespace cadrillo {

class AppCommands;
class AppDelegate;
class DirectUpdater;
class MainWindow;
class SettingsView;
class SignInHandoff;
class PianoRollCommands;
class ScoreMarkingCommands;
class UpdateCommands;
class UserDefaults;

class CadrillworkApp : public QObject {
    Q_OBJECT

  public:
    // The application's own settings, clock and folders.
    CadrillworkApp();
    // For tests: other settings and services, and an updater of their own.
    CadrillworkApp(UserDefaults& defaults, AppModel::Services services,
                   DirectUpdater* updater = nullptr);
    ~CadrillworkApp() override;

    AppDelegate& delegate() const { return *delegate_; }

    // The single main window, made on first call with all nine models and its commands. A
    // second start of the application brings it forward.
    MainWindow& mainWindow();
    AppCommands* commands() const { return commands_; }
    PianoRollCommands* pianoRollCommands() const { return pianoRollCommands_; }
    ScoreMarkingCommands* scoreMarkingCommands() const { return scoreMarkingCommands_; }
    UpdateCommands* updateCommands() const { return updateCommands_; }

    // The single Settings window, made on first call; it makes no model.
    SettingsView& settingsWindow();
    void showSettings();

  private:
    std::unique_ptr<UserDefaults> ownDefaults_;
    UserDefaults& defaults_;
    DirectUpdater* updater_;
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<SettingsView> settings_;
    // The listener this process claimed, which a second start asks to bring the window
    // forward.
    std::shared_ptr<SignInHandoff> instance_;
    AppCommands* commands_ = nullptr;
    PianoRollCommands* pianoRollCommands_ = nullptr;
    ScoreMarkingCommands* scoreMarkingCommands_ = nullptr;
    UpdateCommands* updateCommands_ = nullptr;
};

}  // namespace cadrillo
