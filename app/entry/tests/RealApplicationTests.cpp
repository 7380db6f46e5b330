// The application object main() builds, with its own settings and services, over a real
// library: what its menus and pages reach must be installed by the application itself,
// not by a test.

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QtTest/QTest>

#include "app/entry/AppCommands.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/pages/AlbumView.h"
#include "app/pages/ProjectView.h"
#include "app/pages/SetListPage.h"
#include "app/shell/MainWindow.h"
#include "app/shell/PageButton.h"
#include "app/shell/tests/ShellFixture.h"
#include "app/song/views/ChecklistView.h"
#include "core/library/PackageFolders.h"
#include "core/library/SetLists.h"

using namespace cadrillo;

namespace {

class RealApplication : public testsupport::ShellTest {
  protected:
    RealApplication() {
        // The application's settings, data and remembered folder live in this test's home.
        const fs::path home = dir / "home";
        for (const auto& [name, folder] : {std::pair<const char*, fs::path>{"HOME", home},
                                           {"XDG_CONFIG_HOME", home / ".config"},
                                           {"XDG_DATA_HOME", home / ".local" / "share"}}) {
            fs::create_directories(folder);
            saved_.emplace_back(name, qgetenv(name));
            qputenv(name, QByteArray::fromStdString(folder.string()));
        }
    }
    ~RealApplication() override {
        app_.reset();
        for (const auto& [name, value] : saved_)
            qputenv(name, value);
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

    std::unique_ptr<CadrillworkApp> app_;
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

TEST_F(RealApplication, ImportsFromTheWebMakesLyricSheetsAndFillsBothChecklistSlots) {
    Library library = makeLibrary(dir / "Lib");
    PackageFolders folders(library);
    const fs::path band = folders.createProject("Band");
    const fs::path record = folders.createAlbum("Record", band);
    const fs::path song = folders.createSong("Harbor", band, record);
    writeFile(song / "lyrics.md", "Lights on the water\n");
    const fs::path setList = SetLists(library).createSetList("Gig");
    SetList list = SetLists::readSetList(library, setList);
    list.entries = {SetListSong{std::nullopt, "Harbor", ""}};
    SetLists(library).saveSetList(list, setList);
    // A song from elsewhere, as a web download leaves it.
    Library other = makeLibrary(dir / "Downloads");
    const fs::path visitor = PackageFolders(other).createSong(
        "Visitor", PackageFolders(other).createProject("X"), std::nullopt);

    app_ = std::make_unique<CadrillworkApp>();
    MainWindow& window = app_->mainWindow();
    window.resize(1200, 800);
    window.show();
    LibraryModels& models = app_->delegate().models();
    AppModel& model = app_->delegate().model();
    models.opening.open(dir / "Lib", false);
    ASSERT_TRUE(eventually([&] { return model.library().has_value(); }));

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
}

}  // namespace
