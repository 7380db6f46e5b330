#pragma once

// The application: registers the bundled fonts, starts the updater, makes the one
// delegate and builds its two windows: the main window "Cadrillo" with the delegate's
// models and four command groups, and the Settings window, which reads only settings.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/library/LibraryModels.h"
#include "app/shell/LibraryWaitWindow.h"
#include "core/library/LibraryLock.h"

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
    // The services the application's own start runs over, with these settings.
    static AppModel::Services applicationServices(UserDefaults& defaults);

    AppDelegate& delegate() const { return *delegate_; }

    // One library, one window: this start first meets the user's other starts at the lock of
    // their settings' folder (starts before any library is chosen meet there too), then
    // claims the hand-over socket `socket` (`problem` says why there is none) and takes the
    // lock of the library it opens. When a running Cadrillo holds either, it is asked to
    // come forward, and once it has this answers false: the start ends. When it does not,
    // a small window says at once what this start waits for (`waiting` is called once it
    // shows): this answers true once the lock is free, or the user chose to open a library
    // held by another user anyway; false when the user closes that window.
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

    // The window that asks, as a start's wait does, whether to open a library that an open
    // after the start found held by another user's Cadrillo; none while nothing is asked.
    LibraryWaitWindow* heldLibraryWindow() const { return heldWindow_; }

    // The single Settings window, made on first call; it makes no model.
    SettingsView& settingsWindow();
    void showSettings();

    // After the event loop: the windows go, work that writes nothing is called off, what
    // must be written is, and the pools' other work is waited for. True when work that
    // writes nothing still runs, which the process need not wait for.
    bool finishWrites();

    // For checks of the end of the process: lines read from the standard input. "close"
    // closes the main window as the desktop's close button does; "hold FILE" reads FILE on
    // the pool as work that writes nothing, as a sound's load on a slow disk, and says
    // "holding" once it has begun.
    void followTestCommands();

  private:
    struct Activation;
    // How a wait for a lock ended.
    enum class Waited { free, anyway, handedOver, givenUp };

    // Takes a lock through `hold`, waiting while another Cadrillo holds it; `library` names
    // the library, empty for the user's own lock.
    Waited waitForLock(const std::function<LibraryLock::Attempt()>& hold, const QString& library,
                       const std::function<void(QWidget&)>& waiting);
    // Listens at `socket` unless this process already does; false when a Cadrillo listening
    // there came forward instead.
    bool listen(const std::optional<std::filesystem::path>& socket, const std::string& problem);
    bool endWait(bool answer);
    // Shows or ends the question of a library held by another user as the opening asks it,
    // and tries the library again while it is asked.
    void askAboutHeldLibrary();
    // On the listener's thread: brings the window (or the one that waits) forward on the
    // main thread, unless the application is quitting; whether it came forward.
    bool comeForward();

    std::unique_ptr<UserDefaults> ownDefaults_;
    UserDefaults& defaults_;
    DirectUpdater* updater_;
    // The lock of the user's settings' folder, held to the end, after the library's.
    std::shared_ptr<const LibraryLock> userLock_;
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<SettingsView> settings_;
    // The listener this process claimed, which a second start asks to bring the window
    // forward.
    std::shared_ptr<SignInHandoff> instance_;
    std::shared_ptr<Activation> activation_;
    // The window of a start that waits, while it does; `waiting` is told once.
    std::unique_ptr<LibraryWaitWindow> waitWindow_;
    bool toldWaiting_ = false;
    QPointer<LibraryWaitWindow> heldWindow_;
    QTimer heldLook_;
    QByteArray commandLine_;
    AppCommands* commands_ = nullptr;
    PianoRollCommands* pianoRollCommands_ = nullptr;
    ScoreMarkingCommands* scoreMarkingCommands_ = nullptr;
    UpdateCommands* updateCommands_ = nullptr;
};

}  // namespace cadrillo
