#include "app/entry/CadrillworkApp.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <mutex>
#include <utility>

#include <unistd.h>

#include "app/account/views/RootView.h"
#include "app/base/AppBundle.h"
#include "app/base/BackgroundTask.h"
#include "app/base/DispensableWork.h"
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
// How long a start asks the holder of a lock before its own window shows: never seconds.
constexpr std::chrono::milliseconds firstAskPatience{1000};
// How often a waiting start looks at the lock, and asks its holder to come forward every
// so many looks (every other one while the holder is still starting).
constexpr std::chrono::milliseconds lockLook{100};
constexpr int asksEvery = 10;
// A holder that is starting mostly comes forward soon: no window for so long.
constexpr std::chrono::milliseconds startingGrace{400};

// Where the holder of a lock answers a second start, unless that is this process itself.
std::optional<fs::path> holderToAsk(const LibraryLock::Attempt& attempt) {
    if (!attempt.holderHandOver || attempt.holderHandOver == LibraryLock::handOver())
        return std::nullopt;
    return attempt.holderHandOver;
}

// Starts of the user meet at this folder before any library is chosen: the folder of the
// settings that remember it (the organisation main() names).
fs::path userLockFolder() {
    return fs::path(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                        .toStdString()) /
           "cadrillo.app";
}

// What a start waits for, as the lock says and as the holder answered.
LibraryWaitWindow::Wait waitOf(const LibraryLock::Attempt& attempt, const QString& library,
                               bool unanswered) {
    using Reason = LibraryWaitWindow::Reason;
    const LibraryLock::Holder& holder = attempt.holder;
    LibraryWaitWindow::Wait wait{Reason::openElsewhere, library, holder.pid.value_or(0),
                                 QString::fromStdString(holder.host),
                                 QString::fromStdString(holder.user)};
    if (attempt.outcome == LibraryLock::Attempt::Outcome::heldByOtherUser)
        wait.reason = Reason::otherUser;
    else if (holder.stage == LibraryLock::Stage::finishing)
        wait.reason = Reason::finishing;
    else if (holder.stage == LibraryLock::Stage::starting)
        wait.reason = Reason::starting;
    else if (holderToAsk(attempt) && unanswered)
        wait.reason = Reason::notAnswering;
    return wait;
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

AppModel::Services CadrillworkApp::applicationServices(UserDefaults& defaults) {
    AppModel::Services services = AppModel::standardServices(defaults);
    // Cover art is read by Qt's image readers, upright.
    services.images = std::make_shared<QtArtImageLoader>();
    services.lyricSheets =
        std::make_shared<LyricSheetRenderer>(LyricSheetRenderer::registeredFaces());
    services.openPanel = std::make_shared<FileDialogOpenPanel>();
    return services;
}

CadrillworkApp::CadrillworkApp()
    : defaults_(settingsOf(ownDefaults_)),
      updater_(&DirectUpdater::shared()),
      activation_(std::make_shared<Activation>()) {
    reportMissingResources();
    registerBundleFonts();
    preferDarkScheme();
    delegate_ = std::make_unique<AppDelegate>(applicationServices(defaults_));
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
    LibraryLock::setStage(LibraryLock::Stage::finishing);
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
    waitWindow_.reset();
    delete heldWindow_;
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
    LibraryLock::setStage(LibraryLock::Stage::open);
    connect(&delegate_->models().opening, &LibraryOpening::heldByOtherUserChanged, this,
            &CadrillworkApp::askAboutHeldLibrary);
    connect(&heldLook_, &QTimer::timeout, &delegate_->models().opening,
            &LibraryOpening::tryHeldAgain);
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
            QWidget* shown = delegate_->isQuitting() ? nullptr
                             : window_               ? static_cast<QWidget*>(window_.get())
                                                     : waitWindow_.get();
            if (shown) bringForward(*shown);
            {
                const std::lock_guard lock(activation->mutex);
                *answer = shown != nullptr;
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
    LibraryLock::setStage(LibraryLock::Stage::starting);
    const fs::path own = userLockFolder();
    std::error_code ignored;
    fs::create_directories(own, ignored);
    const Waited user = waitForLock(
        [&] {
            LibraryLock::Attempt attempt = LibraryLock::hold(own);
            userLock_ = attempt.lock;
            return attempt;
        },
        {}, waiting);
    if (user == Waited::handedOver || user == Waited::givenUp) return endWait(false);
    // The user's one starting Cadrillo from here: it hears the next starts.
    if (!listen(socket, problem)) return endWait(false);
    LibraryOpening& opening = delegate_->models().opening;
    if (!opening.startingFolder()) return endWait(true);
    const Waited library =
        waitForLock([&] { return *opening.holdStartingLibrary(); },
                    QString::fromStdString(opening.startingFolder()->filename().string()), waiting);
    if (library == Waited::handedOver || library == Waited::givenUp) return endWait(false);
    if (library == Waited::anyway) opening.openAnyway(*opening.startingFolder());
    // A Cadrillo of another session kept its socket until its end: this start listens there
    // now.
    return endWait(listen(socket, problem));
}

bool CadrillworkApp::listen(const std::optional<fs::path>& socket, const std::string& problem) {
    if (!instance_) instance_ = SignInHandoff::current();
    if (!instance_ && socket) {
        SignInHandoff::Claim claim = SignInHandoff::claim(socket);
        if (claim.handedOver) return false;
        instance_ = std::move(claim.listener);
    }
    if (instance_) instance_->onActivate([this] { return comeForward(); });
    LibraryLock::setHandOver(instance_ ? std::optional(instance_->socket()) : std::nullopt);
    delegate_->models().opening.setHandOverProblem(instance_ ? std::string() : problem);
    return true;
}

void CadrillworkApp::askAboutHeldLibrary() {
    const auto& held = delegate_->models().opening.heldByOtherUser();
    if (!held) {
        heldLook_.stop();
        // Gone once the signal that ended the question has returned.
        if (heldWindow_) {
            heldWindow_->hide();
            heldWindow_->deleteLater();
            heldWindow_ = nullptr;
        }
        return;
    }
    LibraryLock::Attempt attempt;
    attempt.outcome = LibraryLock::Attempt::Outcome::heldByOtherUser;
    attempt.holder = held->holder;
    const auto wait =
        waitOf(attempt, QString::fromStdString(held->folder.filename().string()), false);
    if (!heldWindow_) {
        heldWindow_ = new LibraryWaitWindow(wait);
        heldWindow_->setAttribute(Qt::WA_DeleteOnClose, false);
        // Nothing quits here: closing leaves the library unopened.
        heldWindow_->quitButton()->setText(QStringLiteral("Cancel"));
        LibraryOpening& opening = delegate_->models().opening;
        connect(heldWindow_, &LibraryWaitWindow::openAnyway, &opening,
                &LibraryOpening::openHeldAnyway);
        connect(heldWindow_, &LibraryWaitWindow::givenUp, &opening, &LibraryOpening::leaveHeld);
    }
    heldWindow_->setWait(wait);
    bringForward(*heldWindow_);
    heldLook_.start(lockLook);
}

bool CadrillworkApp::endWait(bool answer) {
    waitWindow_.reset();
    return answer;
}

CadrillworkApp::Waited CadrillworkApp::waitForLock(
    const std::function<LibraryLock::Attempt()>& hold, const QString& library,
    const std::function<void(QWidget&)>& waiting) {
    using Held = LibraryLock::Attempt::Outcome;
    // Free, of no use, or another user's where only a library's lock counts.
    const auto settled = [&](const LibraryLock::Attempt& attempt) {
        return attempt.outcome == Held::held || attempt.outcome == Held::unavailable ||
               (attempt.outcome == Held::heldByOtherUser && library.isEmpty());
    };
    LibraryLock::Attempt attempt = hold();
    if (settled(attempt)) return Waited::free;
    // Asked at once, and briefly: a holder that answers comes forward before any window
    // shows here, and one that hangs leaves no start blank for long.
    auto unanswered = std::make_shared<bool>(false);
    if (const auto holder = holderToAsk(attempt);
        holder && attempt.holder.stage != LibraryLock::Stage::finishing) {
        if (SignInHandoff::activate(*holder, firstAskPatience)) return Waited::handedOver;
        *unanswered = attempt.holder.stage == LibraryLock::Stage::open;
    }
    if (!waitWindow_)
        waitWindow_ = std::make_unique<LibraryWaitWindow>(waitOf(attempt, library, *unanswered));
    LibraryWaitWindow& window = *waitWindow_;
    QElapsedTimer waited;
    waited.start();
    const auto show = [&] {
        window.setWait(waitOf(attempt, library, *unanswered));
        if (window.isVisible() || (window.wait().reason == LibraryWaitWindow::Reason::starting &&
                                   waited.elapsed() < startingGrace.count()))
            return;
        window.show();
        if (waiting && !std::exchange(toldWaiting_, true)) waiting(window);
    };
    QEventLoop loop;
    const QPointer<QEventLoop> running(&loop);
    Waited ended = Waited::givenUp;
    auto asking = std::make_shared<bool>(false);
    int looks = 0;
    QTimer look;
    connect(&look, &QTimer::timeout, &loop, [&] {
        attempt = hold();
        if (settled(attempt)) {
            ended = Waited::free;
            return loop.quit();
        }
        show();
        const auto holder = holderToAsk(attempt);
        const int every = attempt.holder.stage == LibraryLock::Stage::starting ? 2 : asksEvery;
        if (!holder || *asking || ++looks % every != 0) return;
        // Asked off the main thread: the answer may take the holder's patience.
        *asking = true;
        runInBackground(
            delegate_->model().pool(), this, TaskPriority::userInitiated,
            [holder = *holder] { return SignInHandoff::activate(holder); },
            [asking, unanswered, running, &ended](Outcome<bool> cameForward) {
                *asking = false;
                const bool came = !cameForward.failed() && *cameForward.value;
                *unanswered = !came;
                if (!came || !running) return;
                ended = Waited::handedOver;
                running->quit();
            });
    });
    const QMetaObject::Connection givenUp =
        connect(&window, &LibraryWaitWindow::givenUp, &loop, &QEventLoop::quit);
    const QMetaObject::Connection anyway =
        connect(&window, &LibraryWaitWindow::openAnyway, &loop, [&] {
            ended = Waited::anyway;
            loop.quit();
        });
    look.start(lockLook);
    show();
    loop.exec();
    disconnect(givenUp);
    disconnect(anyway);
    return ended;
}

bool CadrillworkApp::finishWrites() {
    LibraryLock::setStage(LibraryLock::Stage::finishing);
    DispensableWork::callOff();
    // The pages write what they hold as they go.
    waitWindow_.reset();
    delete heldWindow_;
    settings_.reset();
    window_.reset();
    commands_ = nullptr;
    pianoRollCommands_ = nullptr;
    scoreMarkingCommands_ = nullptr;
    updateCommands_ = nullptr;
    delegate_->writePending();
    DispensableWork::waitForTheRest({&delegate_->model().pool(), QThreadPool::globalInstance()});
    SettingsDefaults::flushAll();
    return DispensableWork::running() > 0;
}

void CadrillworkApp::followTestCommands() {
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(input, &QSocketNotifier::activated, this, [this, input] {
        char bytes[512];
        const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (got <= 0) return input->setEnabled(false);
        commandLine_.append(bytes, got);
        for (qsizetype end = commandLine_.indexOf('\n'); end >= 0;
             end = commandLine_.indexOf('\n')) {
            const QByteArray line = commandLine_.left(end);
            commandLine_.remove(0, end + 1);
            if (line == "close" && window_ && window_->windowHandle()) {
                QCoreApplication::postEvent(window_->windowHandle(), new QCloseEvent);
            } else if (line.startsWith("hold ")) {
                delegate_->model().pool().start([file = line.mid(5).toStdString()] {
                    const DispensableWork::Hold reading;
                    std::printf("holding\n");
                    std::fflush(stdout);
                    std::ifstream in(file, std::ios::binary);
                    in.ignore(std::numeric_limits<std::streamsize>::max());
                });
            }
        }
    });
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
