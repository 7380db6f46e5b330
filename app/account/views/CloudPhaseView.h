#pragma once

// The cloud gate between the main window and the library window: shows the library or
// the screen of the account's phase (sign-in, age, move-in, pending deletion), opens the
// account's library, starts and stops sync, ends the launch hold and presents the
// account settings sheet. It owns the sync controller and the move-in runner for as
// long as it lives; everything here runs on the main thread.

#include <QDialog>
#include <QPointer>
#include <QStackedWidget>
#include <QThreadPool>
#include <QUrl>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/account/views/AccountSettingsView.h"
#include "app/account/views/AgeView.h"
#include "app/account/views/CloudGateState.h"
#include "app/account/views/MoveInSettings.h"
#include "app/account/views/MoveInView.h"
#include "app/sync/AccountActions.h"
#include "core/cloud/CloudSignInMethod.h"

namespace cadrillo {

class AppModel;
struct LibraryModels;
class AppSyncController;
class CloudModel;
class CloudScreenFrame;
class MoveInRunner;
class SignInView;
class UserDefaults;

class CloudPhaseView : public QWidget {
    Q_OBJECT

  public:
    using Screen = CloudGateState::Screen;

    static constexpr int sheetMinimumWidth = 520;
    static constexpr int sheetMinimumHeight = 600;

    // `library`: the library window's content, shown whenever the gate shows the library.
    CloudPhaseView(CloudModel& cloud, LibraryModels& models, UserDefaults& defaults,
                   QWidget* library, QWidget* parent = nullptr);
    ~CloudPhaseView() override;

    // What the gate reads, now.
    CloudGateState state() const;
    Screen screen() const { return screen_; }
    bool signingIn() const { return signingIn_; }

    // The move-in values.
    std::optional<std::filesystem::path> moveInSource() const;
    int librarySongCount() const;
    std::optional<MoveInSettings> moveInSettings();
    static MoveInView::Values moveInValues(int songCount, const MoveInRunner& runner);

    void signIn(CloudSignInMethod method);
    void useFolderLibrary();
    void startMoveIn();
    void startMoveInFromSettings();

    AppSyncController& syncer() const { return *syncer_; }
    MoveInRunner& mover() const { return *mover_; }
    QWidget* library() const { return library_; }
    QWidget* currentScreen() const { return stack_->currentWidget(); }
    CloudScreenFrame* wordmark() const { return wordmark_; }
    SignInView* signInView() const { return signIn_; }
    AgeView* ageView() const { return age_; }
    MoveInView* moveInView() const { return moveIn_; }
    AccountSettingsView* deletingView() const { return deleting_; }
    // The account settings sheet while it is open.
    QDialog* sheet() const { return sheet_; }
    AccountSettingsView* sheetView() const { return sheetView_; }

  signals:
    // Each time the gate has worked out its values again.
    void evaluated();

  private:
    void schedule();
    void evaluate();
    void showScreen(Screen screen, const CloudGateState& state);
    void updateSheet();
    void applicationStateChanged(Qt::ApplicationState state);
    void selectionChanged();
    void skipEmptyMoveIn();
    std::optional<QUrl> settingsPage() const;
    AccountSettingsView* makeSettingsView();

    CloudModel& cloud_;
    LibraryModels& models_;
    AppModel& model_;
    UserDefaults& defaults_;
    QThreadPool pool_;
    std::unique_ptr<AppSyncController> syncer_;
    std::unique_ptr<MoveInRunner> mover_;
    bool signingIn_ = false;

    QStackedWidget* stack_;
    QWidget* library_;
    CloudScreenFrame* wordmark_;
    QWidget* nothing_;
    SignInView* signIn_;
    MoveInView* moveIn_;
    QPointer<AgeView> age_;
    QPointer<AccountSettingsView> deleting_;
    QPointer<QDialog> sheet_;
    QPointer<AccountSettingsView> sheetView_;

    // The keyed values as last seen; none before the first evaluation.
    bool scheduled_ = false;
    bool evaluatedOnce_ = false;
    Screen screen_ = Screen::nothing;
    bool lastRelease_ = false;
    std::optional<std::string> lastOpen_;
    std::optional<std::string> lastSync_;
    CloudPhase lastShown_ = CloudPhase::checking;
    std::optional<bool> moveInKey_;
    std::uint64_t moveInGeneration_ = 0;
    Qt::ApplicationState applicationState_;
};

}  // namespace cadrillo
