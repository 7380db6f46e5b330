#pragma once

// The application: registers the bundled fonts, starts the updater, makes the one
// delegate and builds its two windows: the main window "Cadrillo" with the delegate's
// models and four command groups, and the Settings window, which reads only settings.

#include <QObject>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/library/LibraryModels.h"

class QWidget;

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

    // One library, one window: takes the lock of the library this start opens. `socket` is
    // where main() listens for a second start, or tried to, and `problem` says why it has
    // no runtime folder. When a running Cadrillo holds that library it comes forward and
    // this answers false: the start ends. When that one does not come forward (mostly the
    // last one, finishing its work after its window closed), a small window waits for the
    // library (`waiting` is called once it shows); then this answers true, or false when
    // the user closes that window.
    bool claimStartingLibrary(const std::optional<std::filesystem::path>& socket,
                              const std::string& problem,
                              const std::function<void(QWidget&)>& waiting = {});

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
    struct Activation;

    bool waitForLibrary(const std::function<void(QWidget&)>& waiting);
    // On the listener's thread: brings the window forward on the main thread, unless the
    // application is quitting; whether it came forward.
    bool comeForward();

    std::unique_ptr<UserDefaults> ownDefaults_;
    UserDefaults& defaults_;
    DirectUpdater* updater_;
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<SettingsView> settings_;
    // The listener this process claimed, which a second start asks to bring the window
    // forward.
    std::shared_ptr<SignInHandoff> instance_;
    std::shared_ptr<Activation> activation_;
    AppCommands* commands_ = nullptr;
    PianoRollCommands* pianoRollCommands_ = nullptr;
    ScoreMarkingCommands* scoreMarkingCommands_ = nullptr;
    UpdateCommands* updateCommands_ = nullptr;
};

}  // namespace cadrillo
