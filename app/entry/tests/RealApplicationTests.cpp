// The application object main() builds, with its own settings and services, over a real
// library: what its menus and pages reach must be installed by the application itself,
// not by a test.

#include <QAbstractAnimation>
#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <QElapsedTimer>
#include <QMessageBox>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <optional>
#include <thread>
#include <tuple>

#include "app/base/SettingsDefaults.h"
#include "app/entry/AppCommands.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/export/views/LyricSheetButton.h"
#include "app/export/views/ReadySheet.h"
#include "app/kit/EditableTitle.h"
#include "app/kit/PageButton.h"
#include "app/pages/AlbumView.h"
#include "app/pages/GigModeView.h"
#include "app/pages/ProjectView.h"
#include "app/pages/SetListPage.h"
#include "app/player/NowPlayingModel.h"
#include "app/player/views/FullPlayer.h"
#include "app/shell/LibraryWaitWindow.h"
#include "app/shell/MainWindow.h"
#include "app/shell/SettingsView.h"
#include "app/song/views/ChecklistView.h"
#include "app/song/views/SongView.h"
#include "app/song/views/TextSectionView.h"
#include "app/songtools/views/GrowingTextEditor.h"
#include "app/testing/Pictures.h"
#include "app/testing/ShellFixture.h"
#include "app/window/LibraryRootView.h"
#include "app/window/OnboardingView.h"
#include "core/library/PackageFolders.h"
#include "core/library/SetLists.h"
#include "core/model/LibraryLayout.h"
#include "core/testing/EnvironmentOverride.h"
#include "core/testing/HoldingChild.h"
#include "core/testing/OtherUser.h"
#include "platform/location/LibraryLocation.h"
#include "platform/webauth/RuntimeFolder.h"
#include "platform/webauth/SignInHandoff.h"

using namespace cadrillo;

namespace {

class RealApplication : public testsupport::ShellTest {
  protected:
    RealApplication() {
        // The application's settings, data, caches, remembered folder and the sheets it
        // hands to viewers live in this test's home, so nothing outlives the test.
        const fs::path home = dir / "home";
        for (const auto& [name, folder] : {std::pair<const char*, fs::path>{"HOME", home},
                                           {"XDG_CONFIG_HOME", home / ".config"},
                                           {"XDG_DATA_HOME", home / ".local" / "share"},
                                           {"XDG_CACHE_HOME", home / ".cache"},
                                           {"XDG_RUNTIME_DIR", home / "run"},
                                           {"TMPDIR", home / "tmp"}}) {
            fs::create_directories(folder);
            saved_.emplace_back(name, qEnvironmentVariableIsSet(name)
                                          ? std::optional<QByteArray>(qgetenv(name))
                                          : std::nullopt);
            qputenv(name, QByteArray::fromStdString(folder.string()));
        }
    }
    ~RealApplication() override {
        app_.reset();
        for (const auto& [name, value] : saved_)
            value ? qputenv(name, *value) : qunsetenv(name);
    }

    // Waits on the event loop, with a deadline, for the application's own background work.
    static bool eventually(const std::function<bool()>& condition) {
        return QTest::qWaitFor(condition, 20000);
    }

    // Answers the open panel once it is up with the one path.
    static void answerPanel(const fs::path& chosen) {
        QTimer::singleShot(0, qApp, [chosen] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return answerPanel(chosen);
            dialog->findChild<QLineEdit*>("fileNameEdit")
                ->setText("\"" + QString::fromStdString(chosen.string()) + "\"");
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
    }

    // The project "Band" with the album "Record" and its song "Harbor", and the set list
    // "Gig", in "Lib".
    void SetUp() override {
        ShellTest::SetUp();
        library = makeLibrary(dir / "Lib");
        PackageFolders folders(*library);
        const fs::path band = folders.createProject("Band");
        song = folders.createSong("Harbor", band, folders.createAlbum("Record", band));
        writeFile(song / "lyrics.md", "Lights\n");
        setList = SetLists(*library).createSetList("Gig");
    }

    // Starts the application as main() does and opens the library in "Lib".
    bool start() {
        app_ = std::make_unique<CadrillworkApp>();
        MainWindow& window = app_->mainWindow();
        window.resize(1200, 800);
        window.show();
        app_->delegate().models().opening.open(dir / "Lib", false);
        return eventually([this] { return app_->delegate().model().library().has_value(); });
    }

    std::optional<Library> library;
    fs::path song, setList;
    std::unique_ptr<CadrillworkApp> app_;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

TEST_F(RealApplication, ImportsFromTheWebMakesLyricSheetsAndFillsBothChecklistSlots) {
    writeFile(song / "lyrics.md", "Lights on the water\n");
    SetList list = SetLists::readSetList(*library, setList);
    list.entries = {SetListSong{std::nullopt, "Harbor", ""}};
    SetLists(*library).saveSetList(list, setList);
    // A song from elsewhere, as a web download leaves it.
    Library other = makeLibrary(dir / "Downloads");
    const fs::path visitor = PackageFolders(other).createSong(
        "Visitor", PackageFolders(other).createProject("X"), std::nullopt);

    ASSERT_TRUE(start());
    MainWindow& window = app_->mainWindow();
    LibraryModels& models = app_->delegate().models();
    AppModel& model = app_->delegate().model();

    // File › Import from the Web… asks the application's own open panel.
    answerPanel(visitor);
    app_->commands()->action(QStringLiteral("Import from the Web\u2026"))->trigger();
    EXPECT_TRUE(eventually([&] {
        for (const SongNode* each : model.snapshot().allSongs())
            if (each->title() == "Visitor") return true;
        return false;
    }));

    // The set list's Lyric Sheets renders with the application's own renderer.
    models.selection.setSelection(SidebarItem::setList(model.snapshot().setLists.front().name));
    SetListPage* page = nullptr;
    ASSERT_TRUE(eventually([&] { return (page = window.findChild<SetListPage*>()) != nullptr; }));
    PageButton* lyricSheets = nullptr;
    for (PageButton* button : page->findChildren<PageButton*>())
        if (button->text() == QStringLiteral("Lyric Sheets") && button->isVisible())
            lyricSheets = button;
    ASSERT_NE(lyricSheets, nullptr);
    ASSERT_TRUE(lyricSheets->isEnabled());
    QTest::mouseClick(lyricSheets, Qt::LeftButton);
    EXPECT_TRUE(eventually([&] { return page->printed() || model.errorMessage(); }));
    EXPECT_FALSE(model.errorMessage()) << model.errorMessage().value_or(QString()).toStdString();
    EXPECT_TRUE(page->printed().value_or(QByteArray()).startsWith("%PDF"));

    // Both package checklists are cards, not bare headers.
    const ProjectNode& project = model.snapshot().projects.front();
    models.selection.setSelection(SidebarItem::project(project.id()));
    ASSERT_TRUE(eventually([&] { return window.findChild<ProjectView*>() != nullptr; }));
    EXPECT_NE(window.findChild<ProjectView*>()->findChild<ChecklistView*>(), nullptr);
    models.selection.setSelection(SidebarItem::album(project.albums.front().id()));
    ASSERT_TRUE(eventually([&] { return window.findChild<AlbumView*>() != nullptr; }));
    EXPECT_NE(window.findChild<AlbumView*>()->findChild<ChecklistView*>(), nullptr);

    // The album's Lyric Sheet button makes its PDF with the same renderer.
    auto* albumSheet = window.findChild<AlbumView*>()->findChild<LyricSheetButton*>();
    ASSERT_NE(albumSheet, nullptr);
    albumSheet->sheetMenu()->actions().front()->trigger();
    EXPECT_TRUE(eventually([&] { return albumSheet->readySheet() || model.errorMessage(); }));
    EXPECT_FALSE(model.errorMessage()) << model.errorMessage().value_or(QString()).toStdString();
    ASSERT_NE(albumSheet->readySheet(), nullptr);
    EXPECT_TRUE(
        albumSheet->readySheet()->file().filename().string().ends_with(" \u2014 Lyrics.pdf"));
    albumSheet->readySheet()->reject();
}

// While the sheet shows, the shade dims the whole window and the sheet carries its outline,
// where no window manager frames it; the picture shows the sheet where it stands.
void expectFramedSheet(QWidget& window, QWidget& sheet, const std::string& name) {
    QImage seen = testsupport::grabbed(window);
    QPainter(&seen).drawImage(sheet.mapToGlobal(QPoint()) - window.mapToGlobal(QPoint()),
                              testsupport::grabbed(sheet));
    const auto folder = fs::path(CADRILLO_BINARY_DIR) / "pictures";
    fs::create_directories(folder);
    seen.save(QString::fromStdString((folder / (name + "-over-window.png")).string()));
    auto* shade = window.findChild<QWidget*>(QStringLiteral("sheetShade"));
    ASSERT_TRUE(shade);
    EXPECT_TRUE(shade->isVisible());
    EXPECT_EQ(shade->geometry(), window.rect());
    auto* outline = sheet.findChild<QWidget*>(QStringLiteral("sheetOutline"));
    ASSERT_TRUE(outline);
    EXPECT_EQ(outline->geometry(), sheet.rect());
}

// The lyric sheet's ready sheet dims the window and carries its outline, where no window
// manager frames it.
TEST_F(RealApplication, TheLyricSheetsReadySheetDimsTheWindow) {
    ASSERT_TRUE(start());
    MainWindow& window = app_->mainWindow();
    AppModel& model = app_->delegate().model();
    const ProjectNode& project = model.snapshot().projects.front();
    app_->delegate().models().selection.setSelection(
        SidebarItem::album(project.albums.front().id()));
    AlbumView* album = nullptr;
    ASSERT_TRUE(eventually([&] { return (album = window.findChild<AlbumView*>()) != nullptr; }));
    auto* button = album->findChild<LyricSheetButton*>();
    ASSERT_NE(button, nullptr);
    button->sheetMenu()->actions().front()->trigger();
    ASSERT_TRUE(eventually([&] { return button->readySheet() || model.errorMessage(); }));
    ReadySheet* ready = button->readySheet();
    ASSERT_NE(ready, nullptr);
    ASSERT_TRUE(eventually([&] { return ready->isVisible(); }));
    expectFramedSheet(window, *ready, "ready-sheet");
    ready->reject();
    QApplication::processEvents();
    EXPECT_FALSE(window.findChild<QWidget*>(QStringLiteral("sheetShade")));
}

// The Settings window, a window of its own, closes from the keyboard: Escape and Ctrl+W.
TEST_F(RealApplication, TheSettingsWindowClosesWithEscapeAndCtrlW) {
    ASSERT_TRUE(start());
    MainWindow& window = app_->mainWindow();
    for (const QKeyCombination keys :
         {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::ControlModifier, Qt::Key_W)}) {
        window.item(MainWindow::Item::settings)->trigger();
        SettingsView& settings = app_->settingsWindow();
        ASSERT_TRUE(settings.isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
        QWidget* target = settings.focusWidget() ? settings.focusWidget() : &settings;
        QTest::keyClick(target, keys.key(), keys.keyboardModifiers());
        EXPECT_FALSE(settings.isVisible()) << QKeySequence(keys).toString().toStdString();
        EXPECT_TRUE(window.isVisible()) << "the library window stays";
    }
}

// A second start of the application binary, its environment changed by `change`, run
// while this application's event loop goes on: its exit code, and what it printed (what
// its window showed once painted; nothing when it handed over).
struct SecondStart {
    int code = -1;
    QByteArray shown;
};

// The environment of a start of the application binary, changed by `change`.
QProcessEnvironment binaryEnvironment(const std::function<void(QProcessEnvironment&)>& change) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    if (change) change(environment);
    return environment;
}

SecondStart startAgain(const std::function<void(QProcessEnvironment&)>& change = {}) {
    QProcess second;
    second.setProcessEnvironment(binaryEnvironment(change));
    second.start(QStringLiteral(CADRILLO_EXECUTABLE), {QStringLiteral("--quit-after-first-paint")});
    if (!QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 60000)) {
        second.kill();
        second.waitForFinished();
    }
    return {second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1,
            second.readAllStandardOutput()};
}

// A folder of the unprivileged user, closed to everyone else.
fs::path nobodysFolder(const fs::path& folder) {
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    ::lchown(folder.c_str(), testsupport::nobodyUser, testsupport::nobodyGroup);
    return folder;
}

class OneWindow : public RealApplication {
  protected:
    // The library in "Lib", remembered as the application remembers it, so that every start
    // opens it at once: this process's and the binary's, which main() names.
    void SetUp() override {
        RealApplication::SetUp();
        SettingsDefaults here;
        LibraryLocation::saveBookmark(dir / "Lib", here);
        SettingsDefaults binary(QString::fromStdString(
            (dir / "home" / ".config" / "cadrillo.app" / "Cadrillo.conf").string()));
        LibraryLocation::saveBookmark(dir / "Lib", binary);
    }

    // Starts the application as main() does: its claim of the runtime folder's socket, the
    // library's lock, the window, and the start-up opening the remembered library.
    bool startAsMain() {
        const auto runtime = RuntimeFolder::find();
        const auto socket =
            runtime.folder ? std::optional(SignInHandoff::socketIn(*runtime.folder)) : std::nullopt;
        claim_ = SignInHandoff::claim(socket);
        app_ = std::make_unique<CadrillworkApp>();
        if (claim_.handedOver || !app_->claimStartingLibrary(socket, runtime.problem)) return false;
        MainWindow& window = app_->mainWindow();
        window.resize(1200, 800);
        window.show();
        return eventually([this] { return app_->delegate().model().library().has_value(); });
    }

    // Another window in front, and this one minimized, as a second start finds it.
    void putAside() {
        MainWindow& window = app_->mainWindow();
        app_->showSettings();
        window.showMinimized();
        ASSERT_TRUE(eventually([&] { return QApplication::activeWindow() != &window; }));
    }

    // The alert of a window that can't keep its library to itself, once it shows; none when
    // it does not.
    QMessageBox* guardAlert() {
        auto* root = app_->mainWindow().findChild<LibraryRootView*>();
        if (!root || !eventually([&] { return root->alert() != nullptr; })) return nullptr;
        EXPECT_EQ(root->alert()->text(), "This library could open twice");
        return root->alert();
    }

    // "Lib" opened beside the Cadrillo of the user "nobody": the window holds no lock of it
    // and says so in its alert, which this gives; none when there is none.
    QMessageBox* openedBesideNobody() {
        EXPECT_FALSE(app_->delegate().model().holdsLibraryLock());
        QMessageBox* alert = guardAlert();
        if (!alert) return nullptr;
        EXPECT_TRUE(alert->informativeText().contains(
            "Another user, nobody, has \u201CLib\u201D open in Cadrillo."))
            << alert->informativeText().toStdString();
        return alert;
    }

    // The second start handed over: it showed no window, this one came forward, and the
    // library is as it was.
    void expectHandedOver(const SecondStart& second,
                          const std::map<std::string, std::string>& before) {
        MainWindow& window = app_->mainWindow();
        EXPECT_EQ(second.code, 0);
        EXPECT_EQ(second.shown, QByteArray()) << "the second start showed a window of its own";
        EXPECT_TRUE(eventually([&] { return QApplication::activeWindow() == &window; }));
        EXPECT_FALSE(window.isMinimized());
        EXPECT_EQ(testsupport::folderContents(dir / "Lib"), before);
    }

    SignInHandoff::Claim claim_;
};

// However the second start's session names its runtime folder (or names none, or one it
// cannot use), it finds the running application, which comes forward, and leaves without a
// window and without touching the library.
TEST_F(OneWindow, ASecondStartInAnyEnvironmentBringsTheRunningWindowForward) {
    fs::permissions(dir / "home" / "run", fs::perms::owner_all);
    ASSERT_TRUE(startAsMain());
    ASSERT_TRUE(claim_.listener);
    const fs::path others = nobodysFolder(dir / "home" / "others-run");
    fs::path deep = dir / "home";
    while (deep.string().size() < 110)
        deep /= "a-temporary-folder-too-deep-for-a-socket";
    fs::create_directories(deep);
    const fs::path refused = dir / "home" / "shared-tmp";
    nobodysFolder(refused / ("runtime-" + std::string(::getpwuid(::geteuid())->pw_name)));
    const auto set = [](const char* name, const fs::path& value) {
        return [name, value](QProcessEnvironment& environment) {
            environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            if (name) environment.insert(name, QString::fromStdString(value.string()));
        };
    };
    const std::vector<std::pair<const char*, std::function<void(QProcessEnvironment&)>>> starts{
        {"the same session", {}},
        {"no XDG_RUNTIME_DIR", set(nullptr, {})},
        {"XDG_RUNTIME_DIR naming a missing folder", set("XDG_RUNTIME_DIR", dir / "home" / "gone")},
        {"XDG_RUNTIME_DIR naming another user's folder", set("XDG_RUNTIME_DIR", others)},
        {"a refused fallback folder", set("TMPDIR", refused)},
        {"a TMPDIR too long for a socket's name", set("TMPDIR", deep)},
    };
    for (const auto& [name, change] : starts) {
        SCOPED_TRACE(name);
        putAside();
        const auto before = testsupport::folderContents(dir / "Lib");
        expectHandedOver(startAgain(change), before);
    }
    EXPECT_TRUE(fs::is_empty(others)) << "nothing is made in another user's folder";
}

// Started without a runtime folder of the session, the running application is still found
// by a start from the desktop.
TEST_F(OneWindow, AStartFromTheDesktopFindsOneStartedWithoutXDGRuntimeDir) {
    {
        const testsupport::EnvironmentOverride noRuntime("XDG_RUNTIME_DIR", std::nullopt);
        ASSERT_TRUE(startAsMain());
    }
    ASSERT_TRUE(claim_.listener);
    putAside();
    const auto before = testsupport::folderContents(dir / "Lib");
    expectHandedOver(startAgain(), before);
}

// A start made while the last application is still finishing its work after its window
// closed (here, work on the pool that ends only once the start waits) shows that it waits,
// and opens the library once that application has gone: every start ends with a window.
TEST_F(OneWindow, AStartWhileTheLastIsFinishingItsWorkWaitsThenOpensTheLibrary) {
    fs::permissions(dir / "home" / "run", fs::perms::owner_all);
    ASSERT_TRUE(startAsMain());
    std::promise<void> finish;
    std::shared_future<void> finished = finish.get_future().share();
    app_->delegate().model().pool().start([finished] { finished.wait(); });
    // The window closes, and the quit goes on as the delegate's would.
    app_->delegate().replyToApplicationShouldTerminate = [] {};
    app_->delegate().applicationShouldTerminate();
    app_->mainWindow().close();

    // The second start is watched from a thread of its own, while this one closes the
    // application as main() does after its event loop.
    QByteArray shown;
    int code = -1;
    std::thread watch([&] {
        QProcess second;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral(CADRILLO_EXECUTABLE),
                     {QStringLiteral("--quit-after-first-paint")});
        // The slow work ends once the start says it waits, or has ended without waiting.
        QElapsedTimer patience;
        patience.start();
        while (!shown.contains("waiting\n") && second.state() != QProcess::NotRunning &&
               patience.elapsed() < 60000) {
            second.waitForReadyRead(1000);
            shown += second.readAllStandardOutput();
        }
        finish.set_value();
        if (!second.waitForFinished(60000)) second.kill();
        second.waitForFinished();
        shown += second.readAllStandardOutput();
        code = second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    });
    app_.reset();
    watch.join();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(shown, QByteArray("waiting\nlibrary\n"));
}

// With neither guard (no lock file can be kept in the library, no socket to hear a second
// start), the window says so: a start from a menu shows no standard error.
TEST_F(OneWindow, AWindowNothingKeepsToItselfSaysSo) {
    fs::create_directory(LibraryLayout::lockFile(dir / "Lib"));
    const fs::path refused = dir / "home" / "shared-tmp";
    nobodysFolder(refused / ("runtime-" + std::string(::getpwuid(::geteuid())->pw_name)));
    {
        const testsupport::EnvironmentOverride noRuntime("XDG_RUNTIME_DIR", std::nullopt);
        const testsupport::TemporaryFolderOverride shared(refused);
        ASSERT_TRUE(startAsMain());
    }
    ASSERT_FALSE(claim_.listener);
    QMessageBox* alert = guardAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->informativeText().startsWith(
        "Cadrillo can't make sure that \u201CLib\u201D is open in only one window."))
        << alert->informativeText().toStdString();
    EXPECT_TRUE(alert->informativeText().contains("belongs to another user"));
    testsupport::savePicture(alert, "one-window-unguarded-alert.png");
}

// A Cadrillo of the application binary that keeps running, its environment changed by
// `change`; up once its window shows what it names (`shown`). It ends with the test.
class RunningCadrillo {
  public:
    explicit RunningCadrillo(const std::function<void(QProcessEnvironment&)>& change = {}) {
        process_.setProcessEnvironment(binaryEnvironment(change));
        process_.start(QStringLiteral(CADRILLO_EXECUTABLE),
                       {QStringLiteral("--report-first-paint")});
        came_ = QTest::qWaitFor(
            [&] {
                shown += process_.readAllStandardOutput();
                return shown.endsWith("library\n") || shown.endsWith("onboarding\n") ||
                       process_.state() == QProcess::NotRunning;
            },
            60000);
    }
    ~RunningCadrillo() {
        if (stopped_) ::kill(static_cast<pid_t>(process_.processId()), SIGCONT);
        process_.kill();
        process_.waitForFinished();
    }
    bool up() const { return came_ && process_.state() == QProcess::Running; }
    long pid() const { return static_cast<long>(process_.processId()); }
    // It stops answering anything, as a Cadrillo that hangs.
    void hang() { stopped_ = ::kill(static_cast<pid_t>(process_.processId()), SIGSTOP) == 0; }

    QByteArray shown;

  private:
    QProcess process_;
    bool came_ = false;
    bool stopped_ = false;
};

// A library's lock held by the unprivileged user: its lock file is theirs, as one who can
// write a shared library folder plants it, and a process of theirs holds it.
class NobodysLock {
  public:
    NobodysLock(const fs::path& file, const std::string& text)
        : child_(
              [&] {
                  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
                  return fd >= 0 &&
                         ::fchown(fd, testsupport::nobodyUser, testsupport::nobodyGroup) == 0 &&
                         ::pwrite(fd, text.data(), text.size(), 0) ==
                             static_cast<ssize_t>(text.size()) &&
                         ::setgroups(0, nullptr) == 0 &&
                         ::setresgid(testsupport::nobodyGroup, testsupport::nobodyGroup,
                                     testsupport::nobodyGroup) == 0 &&
                         ::setresuid(testsupport::nobodyUser, testsupport::nobodyUser,
                                     testsupport::nobodyUser) == 0 &&
                         ::flock(fd, LOCK_EX | LOCK_NB) == 0;
              },
              "nobody could not lock " + file.string()) {}

  private:
    testsupport::HoldingChild child_;
};

class OneWindowWait : public OneWindow {
  protected:
    // Starts as main() does up to its window; `seen` is told of the window that waits, once
    // it shows, and acts on it from the event loop.
    bool startWaiting(const std::function<void(LibraryWaitWindow&)>& seen) {
        const auto runtime = RuntimeFolder::find();
        const auto socket =
            runtime.folder ? std::optional(SignInHandoff::socketIn(*runtime.folder)) : std::nullopt;
        app_ = std::make_unique<CadrillworkApp>();
        return app_->claimStartingLibrary(socket, runtime.problem, [&](QWidget& shown) {
            auto* window = qobject_cast<LibraryWaitWindow*>(&shown);
            ASSERT_NE(window, nullptr);
            seenWait = window->wait();
            seenHeadline = window->headlineLabel()->text();
            seenExplanation = window->explanationLabel()->text();
            QTimer::singleShot(0, window, [window, seen] { seen(*window); });
        });
    }

    std::optional<LibraryWaitWindow::Wait> seenWait;
    QString seenHeadline, seenExplanation;
};

std::string thisHost() {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

// A start meeting a running Cadrillo that does not come forward says at once what it waits
// for, as the lock says: one that has no hand-over (its runtime folder refused) is open and
// can't be asked to come forward, and one that hangs is not answering. Neither is waited
// for "to finish".
TEST_F(OneWindowWait, AStartSaysWhyTheRunningCadrilloDoesNotComeForward) {
    fs::permissions(dir / "home" / "run", fs::perms::owner_all);
    const fs::path refused = dir / "home" / "shared-tmp";
    nobodysFolder(refused / ("runtime-" + std::string(::getpwuid(::geteuid())->pw_name)));
    const auto close = [](LibraryWaitWindow& window) { window.close(); };
    {
        RunningCadrillo unheard([&](QProcessEnvironment& environment) {
            environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            environment.insert(QStringLiteral("TMPDIR"), QString::fromStdString(refused.string()));
        });
        ASSERT_TRUE(unheard.up()) << unheard.shown.toStdString();
        EXPECT_FALSE(startWaiting(close));
        ASSERT_TRUE(seenWait);
        EXPECT_EQ(seenWait->reason, LibraryWaitWindow::Reason::openElsewhere);
        EXPECT_EQ(seenHeadline, "Cadrillo is open in another window");
        EXPECT_EQ(seenExplanation.toStdString(),
                  "That Cadrillo (process " + std::to_string(unheard.pid()) + " on " + thisHost() +
                      ") can't be brought forward from here. Use its window; Cadrillo opens "
                      "here as soon as it has closed.");
    }
    app_.reset();
    seenWait.reset();
    {
        RunningCadrillo hung;
        ASSERT_TRUE(hung.up()) << hung.shown.toStdString();
        hung.hang();
        EXPECT_FALSE(startWaiting(close));
        ASSERT_TRUE(seenWait);
        EXPECT_EQ(seenWait->reason, LibraryWaitWindow::Reason::notAnswering);
        EXPECT_EQ(seenHeadline, "Another Cadrillo is not answering");
        EXPECT_EQ(seenWait->pid, hung.pid());
    }
}

// A lock file another local user planted in a shared library and holds keeps its owner
// waiting no longer than the owner wants: the start says whose it is and opens the library
// anyway when asked, and the window says that it is not kept to itself.
TEST_F(OneWindowWait, ALibraryHeldByAnotherUserOpensAnywayWhenAsked) {
    fs::permissions(dir / "home" / "run", fs::perms::owner_all);
    const NobodysLock planted(LibraryLayout::lockFile(dir / "Lib"),
                              "\npid=4242\nhost=box\nuser=root\nstage=open\n");
    ASSERT_TRUE(startWaiting([](LibraryWaitWindow& window) {
        QTest::mouseClick(window.openAnywayButton(), Qt::LeftButton);
    }));
    ASSERT_TRUE(seenWait);
    EXPECT_EQ(seenHeadline, "\u201CLib\u201D is held by another user");
    EXPECT_TRUE(seenExplanation.startsWith(
        "Another user, nobody, has it open in Cadrillo (process 4242 on box)."))
        << seenExplanation.toStdString();
    MainWindow& window = app_->mainWindow();
    window.show();
    ASSERT_TRUE(eventually([&] { return app_->delegate().model().library().has_value(); }));
    QMessageBox* alert = openedBesideNobody();
    ASSERT_NE(alert, nullptr);
    testsupport::savePicture(alert, "one-window-other-user-alert.png");
}

// A library chosen after the start, with the onboarding's "Choose Another Folder…".
class HeldLater : public OneWindow {
  protected:
    // No library remembered: the window shows the onboarding.
    void SetUp() override { RealApplication::SetUp(); }

    LibraryRootView& started() {
        app_ = std::make_unique<CadrillworkApp>();
        MainWindow& window = app_->mainWindow();
        window.resize(1200, 800);
        window.show();
        return *window.findChild<LibraryRootView*>();
    }
    // The folder "Lib" chosen in the onboarding; whether the window asks about it.
    bool chooseLib(LibraryRootView& root) {
        if (!eventually([&] { return root.onboarding() && root.onboarding()->isVisible(); }))
            return false;
        answerPanel(dir / "Lib");
        QTest::mouseClick(root.onboarding()->otherFolderButton(), Qt::LeftButton);
        return eventually(
            [&] { return app_->heldLibraryWindow() && app_->heldLibraryWindow()->isVisible(); });
    }
    bool opened() {
        return eventually([&] { return app_->delegate().model().library().has_value(); });
    }
    const std::string lockText = "\npid=4242\nhost=box\nuser=root\nstage=open\n";
};

// One that a Cadrillo of another user holds gets the question the start asks, in its
// words: Cancel leaves it unopened, Open Anyway opens it beside theirs, and the window says
// that it is not kept to itself.
TEST_F(HeldLater, ALibraryChosenLaterThatAnotherUserHoldsIsAskedAboutAsAtTheStart) {
    const NobodysLock planted(LibraryLayout::lockFile(dir / "Lib"), lockText);
    LibraryRootView& root = started();
    ASSERT_TRUE(chooseLib(root));
    LibraryWaitWindow& asked = *app_->heldLibraryWindow();
    ASSERT_EQ(asked.wait().reason, LibraryWaitWindow::Reason::otherUser);
    EXPECT_EQ(asked.wait().user, "nobody");
    EXPECT_EQ(asked.wait().pid, 4242);
    EXPECT_EQ(asked.headlineLabel()->text(), "\u201CLib\u201D is held by another user");
    EXPECT_EQ(asked.explanationLabel()->text().toStdString(),
              "Another user, nobody, has it open in Cadrillo (process 4242 on box). When two "
              "people change one "
              "library at once, one's changes can overwrite the other's. Your library opens "
              "here as soon as their Cadrillo has closed, or you can open it anyway.");
    EXPECT_TRUE(asked.openAnywayButton()->isVisible());
    EXPECT_EQ(asked.quitButton()->text(), "Cancel") << "nothing quits here";
    testsupport::savePicture(&asked, "held-library-chosen-later.png");
    EXPECT_FALSE(app_->delegate().model().library());
    EXPECT_FALSE(app_->delegate().model().errorMessage()) << "asked, not refused";

    QTest::mouseClick(asked.quitButton(), Qt::LeftButton);
    EXPECT_FALSE(app_->heldLibraryWindow());
    EXPECT_FALSE(app_->delegate().models().opening.heldByOtherUser());
    EXPECT_FALSE(app_->delegate().model().library());

    ASSERT_TRUE(chooseLib(root));
    QTest::mouseClick(app_->heldLibraryWindow()->openAnywayButton(), Qt::LeftButton);
    ASSERT_TRUE(opened());
    EXPECT_FALSE(app_->heldLibraryWindow());
    EXPECT_NE(openedBesideNobody(), nullptr);
}

// While the window asks, the library opens by itself as soon as the other user's Cadrillo
// lets it go, as the start's wait does.
TEST_F(HeldLater, ALibraryAskedAboutOpensOnceTheOtherUsersCadrilloLetsItGo) {
    auto planted = std::make_unique<NobodysLock>(LibraryLayout::lockFile(dir / "Lib"), lockText);
    LibraryRootView& root = started();
    ASSERT_TRUE(chooseLib(root));
    planted.reset();
    ASSERT_TRUE(opened());
    EXPECT_FALSE(app_->heldLibraryWindow());
    EXPECT_FALSE(app_->delegate().models().opening.heldByOtherUser());
}

// Where the library's lock can't be had (a folder in its place, a second name of another
// file planted there) but the hand-over can, the window says that its guard is partial, a
// planted link is never written through, and a start from another session still meets this
// Cadrillo and brings it forward.
TEST_F(OneWindow, AWindowWithoutItsLibrarysLockSaysSoAndStillMeetsOtherSessions) {
    fs::permissions(dir / "home" / "run", fs::perms::owner_all);
    const fs::path notes = dir / "home" / "notes.txt";
    const fs::path file = LibraryLayout::lockFile(dir / "Lib");
    const std::vector<std::tuple<const char*, std::function<void()>, const char*>> plantings{
        {"a folder", [&] { fs::create_directory(file); }, "(Is a directory)"},
        {"a second name of another file",
         [&] {
             writeFile(notes, "my notes");
             fs::create_hard_link(notes, file);
         },
         "(it is linked to another file)"},
    };
    for (const auto& [name, plant, why] : plantings) {
        SCOPED_TRACE(name);
        plant();
        ASSERT_TRUE(startAsMain());
        ASSERT_TRUE(claim_.listener);
        QMessageBox* alert = guardAlert();
        ASSERT_NE(alert, nullptr);
        const QString said = alert->informativeText();
        EXPECT_TRUE(said.contains(why)) << said.toStdString();
        EXPECT_TRUE(
            said.endsWith("A Cadrillo started from another session, or by another "
                          "user, could still open it beside this window."))
            << said.toStdString();
        alert->accept();
        putAside();
        const auto before = testsupport::folderContents(dir / "Lib");
        expectHandedOver(startAgain([](QProcessEnvironment& environment) {
                             environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
                         }),
                         before);
        app_.reset();
        claim_ = {};
        fs::remove_all(file);
    }
    EXPECT_EQ(readFile(notes), "my notes");
}

// Six starts at once before any library is chosen meet at the user's own lock: one window
// opens, and every other start ends without one of its own.
TEST_F(RealApplication, SixStartsAtOnceBeforeAnyLibraryIsChosenOpenOneWindow) {
    fs::permissions(dir / "home" / "run", fs::perms::owner_all);
    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < 6; ++i) {
        starts.push_back(std::make_unique<QProcess>());
        starts.back()->setProcessEnvironment(binaryEnvironment({}));
        starts.back()->start(QStringLiteral(CADRILLO_EXECUTABLE),
                             {QStringLiteral("--report-first-paint")});
    }
    std::vector<QByteArray> shown(starts.size());
    const auto windows = [&] {
        int count = 0;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            shown[i] += starts[i]->readAllStandardOutput();
            count += shown[i].endsWith("onboarding\n") ? 1 : 0;
        }
        return count;
    };
    const auto ended = [&] {
        return std::count_if(starts.begin(), starts.end(), [](const auto& start) {
            return start->state() == QProcess::NotRunning;
        });
    };
    EXPECT_TRUE(eventually([&] { return windows() == 1 && ended() == 5; }));
    // Nothing else is on its way: a start that showed no window has ended.
    EXPECT_EQ(windows(), 1);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE(i);
        if (shown[i].endsWith("onboarding\n")) continue;
        EXPECT_EQ(starts[i]->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(starts[i]->exitCode(), 0);
        EXPECT_TRUE(shown[i].isEmpty() || shown[i] == "waiting\n") << shown[i].toStdString();
    }
    for (const auto& start : starts) {
        start->kill();
        start->waitForFinished();
    }
}

// Moves every animation of the application by hand, so a test can stop at any moment of one.
class SteppedAnimations : public QAnimationDriver {
  public:
    SteppedAnimations() { install(); }
    ~SteppedAnimations() override { uninstall(); }
    void step(qint64 milliseconds) {
        now_ += milliseconds;
        advance();
    }
    qint64 elapsed() const override { return now_; }

  protected:
    // Qt counts from each start of the driver.
    void start() override {
        now_ = 0;
        QAnimationDriver::start();
    }

  private:
    qint64 now_ = 0;
};

// Gathers Qt's painter warnings while it stands.
class PainterWarnings {
  public:
    PainterWarnings() {
        seen().clear();
        before_ = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) {
                if (message.contains(QStringLiteral("can only be painted by one painter")) ||
                    message.contains(QStringLiteral("Painter not active")))
                    seen() << message;
            });
    }
    ~PainterWarnings() { qInstallMessageHandler(before_); }
    static QStringList& seen() {
        static QStringList warnings;
        return warnings;
    }

  private:
    QtMessageHandler before_;
};

// Paints the window on screen and into a picture, as the window system asks for it.
void paintWindow(QWidget& window) {
    QApplication::processEvents();
    window.repaint();
    testsupport::grabbed(window);
}

// Paints the window through the full player's slide, frame by frame, saving a frame of its move.
void paintTheSlide(QWidget& window, SteppedAnimations& animations, const std::string& name) {
    for (int frame = 1; frame <= 24; ++frame) {
        animations.step(16);
        paintWindow(window);
        if (frame == 4) {
            const auto folder = fs::path(CADRILLO_BINARY_DIR) / "pictures";
            fs::create_directories(folder);
            testsupport::grabbed(window).save(
                QString::fromStdString((folder / (name + "-moving.png")).string()));
        }
    }
}

// Painting goes on in paint events only, one painter to a device: Qt says when it does not.
TEST_F(RealApplication, TheMainViewsPaintWithoutPainterWarnings) {
    const PainterWarnings warnings;
    ASSERT_TRUE(start());
    MainWindow& window = app_->mainWindow();
    LibraryModels& models = app_->delegate().models();
    const LibrarySnapshot& snapshot = app_->delegate().model().snapshot();
    const ProjectNode& project = snapshot.projects.front();
    const std::vector<SidebarItem> pages{
        SidebarItem::project(project.id()),
        SidebarItem::album(project.albums.front().id()),
        SidebarItem::song(project.albums.front().songs.front().id()),
        SidebarItem::unsorted(project.id()),
        SidebarItem::setList(snapshot.setLists.front().name),
        SidebarItem::inbox(),
        SidebarItem::recentlyDeleted()};
    for (const SidebarItem& page : pages) {
        models.selection.setSelection(page);
        paintWindow(window);
    }

    // The full player slides in, opens its lyrics, and slides out with them open.
    NowPlayingModel& player = app_->delegate().nowPlaying();
    player.setQueue(NowPlayingModel::Queue(
        {QueueItem{project.albums.front().songs.front().id(), UUID::random()}}, 0, false));
    SteppedAnimations animations;
    player.setShowingFullPlayer(true);
    paintTheSlide(window, animations, "full-player-entering");
    auto* full = window.findChild<FullPlayer*>();
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(full->isVisible());
    EXPECT_EQ(full->pos(), QPoint(0, 0));
    full->togglePanel(FullPlayer::Panel::lyrics);
    paintTheSlide(window, animations, "full-player-lyrics");
    player.setShowingFullPlayer(false);
    paintTheSlide(window, animations, "full-player-leaving");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window.findChild<FullPlayer*>());
    EXPECT_TRUE(PainterWarnings::seen().isEmpty())
        << PainterWarnings::seen().size()
        << " warnings, the first: " << PainterWarnings::seen().value(0).toStdString();
}

TEST_F(RealApplication, TheSetListsGigModeButtonOpensGigModeOnItsSongs) {
    SetList list = SetLists::readSetList(*library, setList);
    list.entries = {SetListSong{std::nullopt, "harbor", ""}};
    SetLists(*library).saveSetList(list, setList);
    ASSERT_TRUE(start());
    MainWindow& window = app_->mainWindow();
    AppModel& model = app_->delegate().model();
    app_->delegate().models().selection.setSelection(
        SidebarItem::setList(model.snapshot().setLists.front().name));
    SetListPage* page = nullptr;
    ASSERT_TRUE(eventually([&] { return (page = window.findChild<SetListPage*>()) != nullptr; }));
    PageButton* gig = nullptr;
    for (PageButton* button : page->findChildren<PageButton*>())
        if (button->text() == QStringLiteral("Gig Mode") && button->isVisible()) gig = button;
    ASSERT_NE(gig, nullptr) << "the gig mode button shows once gig mode exists";
    QTest::mouseClick(gig, Qt::LeftButton);
    auto* view = page->findChild<GigModeView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_GE(view->minimumWidth(), 900);
    EXPECT_EQ(view->titleLabel()->text(), "Harbor");
    EXPECT_TRUE(eventually([&] { return view->lyricsLabel()->text() == "Lights\n"; }));
    // A sheet as the others are: the window dimmed behind it, itself outlined.
    expectFramedSheet(window, *view, "gig-mode");
    QTest::mouseClick(view->doneButton(), Qt::LeftButton);
    EXPECT_FALSE(page->gigFrom());
    EXPECT_FALSE(window.findChild<QWidget*>(QStringLiteral("sheetShade")));
}

TEST_F(RealApplication, EditsPendingWhenThePageChangesAreKeptAndReachNoClosedPage) {
    ASSERT_TRUE(start());
    MainWindow& window = app_->mainWindow();
    LibraryModels& models = app_->delegate().models();
    AppModel& model = app_->delegate().model();
    const UUID albumID = model.snapshot().projects.front().albums.front().id();
    const UUID songID = model.snapshot().projects.front().albums.front().songs.front().id();

    // The set list's title typed, then another page chosen before its save ran.
    models.selection.setSelection(SidebarItem::setList(model.snapshot().setLists.front().name));
    SetListPage* list = nullptr;
    ASSERT_TRUE(eventually([&] { return (list = window.findChild<SetListPage*>()) != nullptr; }));
    list->titleField()->setFocus();
    list->titleField()->end(false);
    QTest::keyClicks(list->titleField(), QStringLiteral(" Night"));

    // The album's title left open mid-edit.
    models.selection.setSelection(SidebarItem::album(albumID));
    AlbumView* album = nullptr;
    ASSERT_TRUE(eventually([&] { return (album = window.findChild<AlbumView*>()) != nullptr; }));
    EXPECT_EQ(SetLists::readSetList(*library, setList).title, "Gig Night");
    EditableTitle* title = album->findChild<EditableTitle*>();
    ASSERT_NE(title, nullptr);
    QTest::mouseClick(title->button(), Qt::LeftButton);
    ASSERT_TRUE(title->isEditing());
    title->field()->selectAll();
    QTest::keyClicks(title->field(), QStringLiteral("Tides"));

    // The lyrics typed into, then the project page chosen.
    models.selection.setSelection(SidebarItem::song(songID));
    SongView* page = nullptr;
    ASSERT_TRUE(eventually([&] { return (page = window.findChild<SongView*>()) != nullptr; }));
    // Its cards read their files on the pool; typing waits for them.
    ASSERT_TRUE(eventually([&] { return page->isFilled(); }));
    auto* lyrics = qobject_cast<TextSectionView*>(page->card("lyrics"));
    ASSERT_NE(lyrics, nullptr);
    lyrics->editor()->setFocus();
    lyrics->editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(lyrics->editor(), QStringLiteral("on the water"));
    models.selection.setSelection(SidebarItem::project(model.snapshot().projects.front().id()));
    ASSERT_TRUE(eventually([&] { return window.findChild<ProjectView*>() != nullptr; }));
    std::string written;
    EXPECT_TRUE(eventually([&] {
        // The album's folder takes its new title while the library is read again.
        std::error_code missing;
        const fs::path file = model.snapshot().song(songID)->url / "lyrics.md";
        if (!fs::exists(file, missing)) return false;
        written = readFile(file);
        return written == "Lights\non the water";
    })) << written;
    EXPECT_TRUE(eventually([&] {
        return model.snapshot().album(albumID) &&
               model.snapshot().album(albumID)->title() == "Tides";
    }));
    EXPECT_FALSE(model.errorMessage()) << model.errorMessage().value_or(QString()).toStdString();
}

}  // namespace
