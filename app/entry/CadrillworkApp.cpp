#include "app/entry/CadrillworkApp.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>

#include "app/account/views/RootView.h"
#include "app/base/AppBundle.h"
#include "app/base/BackgroundTask.h"
#include "app/base/QtArtImages.h"
#include "app/base/SettingsDefaults.h"
#include "app/drums/views/DrumPartView.h"
#include "app/entry/AppCommands.h"
#include "app/entry/AppDelegate.h"
#include "app/export/LyricSheetRenderer.h"
#include "app/export/views/ExportSheet.h"
#include "app/export/views/LyricSheetButton.h"
#include "app/follow/views/SyncedLyricsView.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/DarkScheme.h"
#include "app/kit/FileDialogOpenPanel.h"
#include "app/pages/GigModeView.h"
#include "app/pages/InboxView.h"
#include "app/pages/LibraryPages.h"
#include "app/pages/PartPage.h"
#include "app/pages/SetListPage.h"
#include "app/player/views/LyricsPanel.h"
#include "app/player/views/PlayAllButtons.h"
#include "app/score/views/FullScoreView.h"
#include "app/score/views/ScoreMarkings.h"
#include "app/shell/DirectUpdater.h"
#include "app/shell/LibraryWaitWindow.h"
#include "app/shell/MainWindow.h"
#include "app/shell/OnScreenWait.h"
#include "app/shell/PianoRollCommands.h"
#include "app/shell/ScoreMarkingCommands.h"
#include "app/shell/SettingsView.h"
#include "app/shell/UpdateCommands.h"
#include "app/song/views/ChecklistView.h"
#include "app/song/views/SongView.h"
#include "app/takes/views/RecordingRow.h"
#include "app/tuner/views/TunerPanelLayer.h"
#include "app/window/LibraryRootView.h"
#include "app/window/SectionCollapse.h"
#include "platform/log/SystemLog.h"
#include "platform/webauth/SignInHandoff.h"

namespace cadrillo {

namespace fs = std::filesystem;

// A second start's question to come forward, answered on the main thread.
struct CadrillworkApp::Activation {
    std::mutex mutex;
    std::condition_variable changed;
    // The application is going: no answer comes any more.
    bool closing = false;
};

namespace {

// How long a second start's question waits for the main thread; a start that hears
// nothing waits for the library and asks again.
constexpr std::chrono::seconds activationPatience{2};
// How often a waiting start looks at the library's lock, and asks its holder to come
// forward every so many looks.
constexpr std::chrono::milliseconds lockLook{100};
constexpr int asksEvery = 10;

// Where the holder of a library's lock answers a second start, unless that is this
// process itself.
std::optional<fs::path> holderToAsk(const LibraryLock::Attempt& attempt) {
    if (!attempt.holderHandOver || attempt.holderHandOver == LibraryLock::handOver())
        return std::nullopt;
    return attempt.holderHandOver;
}

// Both windows prefer the dark colour scheme.
void preferDarkScheme() {
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        applyDarkScheme(*application);
}

// Said at start, so a copy run without what scripts/bootstrap fetches says what it lacks
// and where it looked, rather than falling back without a word.
void reportMissingResources() {
    const auto report = AppBundle::missingResourcesReport();
    if (!report) return;
    std::cerr << *report << std::endl;
    SystemLog::write(SystemLog::Level::error, *report);
}

// Shown again, over the other windows, with the keyboard.
void bringForward(QWidget& window) {
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

UserDefaults& settingsOf(std::unique_ptr<UserDefaults>& own) {
    own = std::make_unique<SettingsDefaults>();
    return *own;
}

}  // namespace

CadrillworkApp::CadrillworkApp()
    : defaults_(settingsOf(ownDefaults_)),
      updater_(&DirectUpdater::shared()),
      activation_(std::make_shared<Activation>()) {
    reportMissingResources();
    registerBundleFonts();
    preferDarkScheme();
    AppModel::Services services = AppModel::standardServices(defaults_);
    // Cover art is read by Qt's image readers, upright.
    services.images = std::make_shared<QtArtImageLoader>();
    services.lyricSheets =
        std::make_shared<LyricSheetRenderer>(LyricSheetRenderer::registeredFaces());
    services.openPanel = std::make_shared<FileDialogOpenPanel>();
    delegate_ = std::make_unique<AppDelegate>(std::move(services));
    delegate_->handleQuitRequests();
    // The main window's content: the library window, behind the cloud gate when a
    // cloud service is set up.
    RootView::install(defaults_, [](const ViewEnvironment& environment, QWidget* parent) {
        return new LibraryRootView(environment, parent);
    });
}

CadrillworkApp::CadrillworkApp(UserDefaults& defaults, AppModel::Services services,
                               DirectUpdater* updater)
    : defaults_(defaults), updater_(updater), activation_(std::make_shared<Activation>()) {
    reportMissingResources();
    registerBundleFonts();
    preferDarkScheme();
    services.defaults = &defaults_;
    delegate_ = std::make_unique<AppDelegate>(std::move(services));
}

CadrillworkApp::~CadrillworkApp() {
    // From now on a second start waits for the library, whose lock goes only after the
    // last work: it is not handed over to a window that goes.
    {
        const std::lock_guard lock(activation_->mutex);
        activation_->closing = true;
    }
    activation_->changed.notify_all();
    if (instance_) {
        instance_->onActivate({});
        instance_->close();
        LibraryLock::setHandOver(std::nullopt);
    }
    // The windows show the models: they go first.
    settings_.reset();
    window_.reset();
}

MainWindow& CadrillworkApp::mainWindow() {
    if (window_) return *window_;
    // The sidebar's first read goes on while the window is built.
    delegate_->models().opening.readStartingOutline();
    LibraryPages::filledSlots().defaults = &defaults_;
    // Folded sections are kept in this application's settings, the ones it was made with.
    SectionCollapse::install(defaults_);
    LibraryPages::filledSlots().checklist = [](LibraryModels& models, PackageRef owner,
                                               const QString& file, const QString& title) {
        return new ChecklistView(models, owner, file.toStdString(), title, nullptr);
    };
    LibraryPages::filledSlots().playAll = [player = &delegate_->nowPlaying()](
                                              LibraryModels& models, std::vector<QueueItem> items,
                                              const QString& title) -> QWidget* {
        return new PlayAllButtons(std::move(items), title, *player, models);
    };
    LibraryPages::filledSlots().lyricSheet = &LyricSheetButton::make;
    LibraryPages::filledSlots().gigMode = [models = &delegate_->models(),
                                           metronome = &delegate_->metronome()](
                                              SetListPage& page, const SetList& list, int start) {
        auto* gig = new GigModeView(list, start, *models, *metronome, &page);
        gig->setAttribute(Qt::WA_DeleteOnClose);
        // The page's gig mode ends with the sheet.
        QObject::connect(gig, &QDialog::finished, &page,
                         [&page] { page.setGigFrom(std::nullopt); });
        gig->open();
    };
    PlayAllButtons::setExportSheetFactory(&ExportSheet::make);
    LyricsPanel::setSyncedLyricsFactory(&SyncedLyricsView::make);
    InboxView::recordingRow() = [](TakesModel& takes) { return new RecordingRow(takes); };
    LibraryPages::registerPages();
    SongView::registerPage();
    PartPage::registerPage(
        [](const ViewEnvironment& environment, const SongNode& song, const InstrumentPart& part,
           QWidget* parent) { return new DrumPartView(environment, song, part, parent); });
    FullScoreView::install();
    TunerPanelLayer::fillLibraryWindowSlots();
    window_ = std::make_unique<MainWindow>(delegate_->environment());
    // On a desktop the sidebar's first drawing waits for the window to be on screen: drawn
    // into the window's first exposure, the desktop's activation of the window, which draws
    // the sidebar again, and the start-up panel's end would follow it in one long turn.
    // The offscreen platform has no desktop that maps the window.
    if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
        delegate_->models().opening.setOutlineGate(
            [window = QPointer<MainWindow>(window_.get()),
             clock = delegate_->models().model.clock()](std::function<void()> draw) {
                if (window)
                    OnScreenWait::call(window, clock, std::move(draw));
                else
                    draw();
            });
    // The command groups in the window's order; the focused editor fills its own menus.
    commands_ = new AppCommands(delegate_->models(), delegate_->metronome(), delegate_->takes(),
                                defaults_, *window_);
    pianoRollCommands_ = new PianoRollCommands(*window_);
    scoreMarkingCommands_ = new ScoreMarkingCommands(*window_);
    // Its items are made once, so their shortcuts work before the menu is opened.
    new ScoreMarkings(*scoreMarkingCommands_->menu());
    updateCommands_ = new UpdateCommands(*window_, updater_);
    if (!instance_) instance_ = SignInHandoff::current();
    if (instance_) instance_->onActivate([this] { return comeForward(); });
    connect(window_.get(), &MainWindow::settingsRequested, this, &CadrillworkApp::showSettings);
    connect(window_.get(), &MainWindow::aboutRequested, this, [this] {
        QMessageBox::about(window_.get(), QStringLiteral("About Cadrillo"),
                           QStringLiteral("Cadrillo ") + AppBundle::versionString());
    });
    return *window_;
}

bool CadrillworkApp::comeForward() {
    const std::shared_ptr<Activation> activation = activation_;
    auto answer = std::make_shared<std::optional<bool>>();
    QMetaObject::invokeMethod(
        this,
        [this, activation, answer] {
            const bool shown = window_ && !delegate_->isQuitting();
            if (shown) bringForward(*window_);
            {
                const std::lock_guard lock(activation->mutex);
                *answer = shown;
            }
            activation->changed.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(activation->mutex);
    activation->changed.wait_for(lock, activationPatience,
                                 [&] { return answer->has_value() || activation->closing; });
    return answer->value_or(false);
}

bool CadrillworkApp::claimStartingLibrary(const std::optional<fs::path>& socket,
                                          const std::string& problem,
                                          const std::function<void(QWidget&)>& waiting) {
    instance_ = SignInHandoff::current();
    LibraryLock::setHandOver(instance_ ? std::optional(instance_->socket()) : std::nullopt);
    LibraryOpening& opening = delegate_->models().opening;
    opening.setHandOverProblem(instance_ ? std::string() : problem);
    const auto attempt = opening.holdStartingLibrary();
    if (!attempt || attempt->outcome != LibraryLock::Attempt::Outcome::heldElsewhere) return true;
    if (const auto holder = holderToAsk(*attempt); holder && SignInHandoff::activate(*holder))
        return false;
    if (!waitForLibrary(waiting)) return false;
    // The last Cadrillo kept its socket until its end: this start listens there now.
    if (!instance_ && socket) {
        if (const SignInHandoff::Claim again = SignInHandoff::claim(socket); again.listener) {
            instance_ = again.listener;
            LibraryLock::setHandOver(socket);
            opening.setHandOverProblem({});
        }
    }
    return true;
}

bool CadrillworkApp::waitForLibrary(const std::function<void(QWidget&)>& waiting) {
    LibraryOpening& opening = delegate_->models().opening;
    LibraryWaitWindow window(QString::fromStdString(opening.startingFolder()->filename().string()));
    QEventLoop loop;
    const QPointer<QEventLoop> running(&loop);
    bool opened = false;
    auto asking = std::make_shared<bool>(false);
    int looks = 0;
    QTimer look;
    connect(&look, &QTimer::timeout, &loop, [&] {
        const auto attempt = opening.holdStartingLibrary();
        if (!attempt || attempt->outcome != LibraryLock::Attempt::Outcome::heldElsewhere) {
            opened = true;
            loop.quit();
            return;
        }
        const auto holder = holderToAsk(*attempt);
        if (!holder || *asking || ++looks % asksEvery != 0) return;
        // Asked off the main thread: the answer may take the holder's patience.
        *asking = true;
        runInBackground(
            delegate_->model().pool(), this, TaskPriority::userInitiated,
            [holder = *holder] { return SignInHandoff::activate(holder); },
            [asking, running](Outcome<bool> cameForward) {
                *asking = false;
                if (running && !cameForward.failed() && *cameForward.value) running->quit();
            });
    });
    connect(&window, &LibraryWaitWindow::givenUp, &loop, &QEventLoop::quit);
    look.start(lockLook);
    window.show();
    if (waiting) waiting(window);
    loop.exec();
    return opened;
}

SettingsView& CadrillworkApp::settingsWindow() {
    if (!settings_) {
        settings_ = std::make_unique<SettingsView>(defaults_);
        settings_->setWindowTitle(QStringLiteral("Settings"));
    }
    return *settings_;
}

void CadrillworkApp::showSettings() {
    SettingsView& settings = settingsWindow();
    settings.show();
    settings.raise();
    settings.activateWindow();
}

}  // namespace cadrillo
