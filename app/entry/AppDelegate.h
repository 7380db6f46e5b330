#pragma once

// The application delegate: owns the nine application-wide models for the life of the
// process, makes the seven feature models on first use (each after those it needs, with
// weak links between them) and answers whether the application may quit: pending saves
// are written at once and the quit goes on 0.2 s later.

#include <QObject>

#include <chrono>
#include <functional>

#include <memory>

#include "app/kit/ViewEnvironment.h"
#include "app/library/LibraryModels.h"
#include "core/library/WorkFolder.h"

namespace cadrillo {

class AppDelegate : public QObject {
    Q_OBJECT

  public:
    enum class TerminateReply { now, cancel, later };

    static constexpr std::chrono::milliseconds terminationDelay{200};

    // Makes the library's models, then the MetronomeModel (on the same settings); the
    // others wait.
    explicit AppDelegate(AppModel::Services services, QObject* parent = nullptr);
    // The models go in the reverse order of their making.
    ~AppDelegate() override;

    AppModel& model() const { return *model_; }
    // The library controller's handle and its companions.
    LibraryModels& models() const { return *models_; }
    MetronomeModel& metronome() const { return *metronome_; }
    NowPlayingModel& nowPlaying();
    TakesModel& takes();
    StemSplitModel& stems();
    PartsModel& parts();
    TabsModel& tabs();
    DrumsModel& drums();
    TunerModel& tuner();

    // All nine models, read in this order: AppModel, MetronomeModel, TakesModel,
    // NowPlayingModel, StemSplitModel, PartsModel, TabsModel, DrumsModel, TunerModel.
    ViewEnvironment environment();

    // Writes every pending save now and answers `later`; the quit is confirmed after
    // the delay on the model's clock.
    TerminateReply applicationShouldTerminate();
    // A quit was asked for and goes on: the window no longer comes forward.
    bool isQuitting() const { return quitting_; }
    // Confirms the pending quit. By default closes the windows and leaves the event loop,
    // whatever window is still shown.
    std::function<void()> replyToApplicationShouldTerminate;
    // Writes what the models still keep to write: the pending saves and part edits.
    void writePending();

    // Routes the application's quit requests (the quit command, the last window closing)
    // through applicationShouldTerminate.
    void handleQuitRequests();
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The weak links of the lazy models, as the getters set them.
    static void linkStems(TakesModel& takes, StemSplitModel& stems);
    static void linkParts(TakesModel& takes, PartsModel& parts);

  signals:
    // The work folder was swept at start, on the pool (WorkFolder::claimAndSweep).
    void workFolderSwept();

  private:
    // Marks this Cadrillo as running in the work folder and sweeps what killed runs left
    // there, when it runs alone.
    void sweepWorkFolder();

    UserDefaults& defaults_;
    AppModel* model_;
    std::unique_ptr<LibraryModels> models_;
    MetronomeModel* metronome_;
    NowPlayingModel* nowPlaying_ = nullptr;
    TakesModel* takes_ = nullptr;
    StemSplitModel* stems_ = nullptr;
    PartsModel* parts_ = nullptr;
    TabsModel* tabs_ = nullptr;
    DrumsModel* drums_ = nullptr;
    TunerModel* tuner_ = nullptr;
    // Marks this Cadrillo as running for as long as it lives, once the start's sweep took it.
    std::shared_ptr<std::shared_ptr<WorkFolder::Presence>> workPresence_;
    bool terminating_ = false;
    bool quitting_ = false;
};

}  // namespace cadrillo
