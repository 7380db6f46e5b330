// Pictures of the library window's main states, written to the build folder's
// "pictures" for CI to keep and for people to look at.

#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/kit/Color.h"
#include "app/kit/DetailView.h"
#include "app/kit/PageAccent.h"
#include "app/testing/LoadLibraryNow.h"
#include "app/window/ImportDropZone.h"
#include "app/window/LegalDocumentView.h"
#include "app/window/LibraryRootView.h"
#include "app/window/LoadingCymbal.h"
#include "app/window/PageColumns.h"
#include "app/window/PageMenu.h"
#include "app/window/SearchResultsView.h"
#include "app/window/SectionHeader.h"
#include "app/window/SidebarView.h"
#include "app/window/SongLine.h"
#include "app/window/SongListSection.h"
#include "app/window/tests/WindowFixture.h"

namespace cadrillo::testsupport {
namespace {

// A stand-in album page made of the song list pieces, until the library pages exist.
class AlbumSketch : public QScrollArea {
  public:
    // Builds the page from the back forwards: a colour wash, then the two-part columns with the
    // tracks as the main part and the unsorted songs as the rail. The rail reads projects[0] of
    // the snapshot, so the model must have a library with at least one project loaded.
    AlbumSketch(LibraryModels& models, const AlbumNode& album, QWidget* parent)
        : QScrollArea(parent) {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        auto* page = new QWidget;
        page->setAttribute(Qt::WA_TranslucentBackground);
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(32, 28, 32, 28);
        auto* wash = new HeaderWash(Color::defaultAccent(), page);
        // The wash is a sibling of the columns and not part of the layout. Lowering it puts it at
        // the bottom of the stacking order, so the songs are drawn over it.
        wash->lower();
        // No layout sizes the wash, so its geometry is set by hand. 2000 pixels is more than the
        // 1200-pixel window these tests use, and the page clips the rest.
        wash->setGeometry(0, 0, 2000, HeaderWash::height);
        auto* columns = new PageColumns(false, page);
        auto* tracks = new QWidget;
        auto* trackColumn = new QVBoxLayout(tracks);
        trackColumn->setContentsMargins(0, 0, 0, 0);
        trackColumn->setSpacing(4);
        auto* menuRow = new QHBoxLayout;
        menuRow->addStretch(1);
        menuRow->addWidget(new PageMenu(models, PackageRef::album(album.meta.id),
                                        QString::fromStdString(album.meta.title), tracks));
        trackColumn->addLayout(menuRow);
        trackColumn->addWidget(new SectionHeader(QStringLiteral("Tracks"), nullptr, tracks));
        trackColumn->addWidget(new SongLineHeader(tracks));
        int number = 1;
        // The number goes up after each use, so the first song gets 1 and the second 2.
        for (const SongNode& song : album.songs)
            trackColumn->addWidget(
                new SongLine(models.cloudFiles, models.selection, song, number++, true, tracks));
        columns->addMain(tracks);
        auto* section =
            new SongListSection(models.cloudFiles, models.selection, QStringLiteral("Unsorted"),
                                models.model.snapshot().projects[0].unsorted, [] {});
        CollapseKey::set(section, QStringLiteral("project.unsorted"));
        columns->addRail(section);
        column->addWidget(columns);
        column->addStretch(1);
        setWidget(page);
        // With the viewport's own fill off, what lies behind the scroll area can show through
        // around the page.
        viewport()->setAutoFillBackground(false);
        // The pointer is captured by value because the local variable ends with the constructor,
        // while the columns live on under the page. A width of 899 gives the narrow arrangement,
        // 900 the wide one.
        trackingWidth(this, [columns](double width) { columns->setWide(width >= 900); });
    }
};

// The fixture changes process-wide state (the page registry, the cymbal's clock, environment
// variables) before each test body, and its destructor takes the page and the clock out again so
// that they don't reach other tests.
class Pictures : public WindowTest {
  protected:
    Pictures() {
        LibraryRootView::install();
        // A fixed time makes the cymbal draw the same phase in every run, whenever the picture is
        // taken.
        LoadingCymbal::setClock([] { return 100.0; });
        // The factory dereferences both the models and the item's album, so an album page may only
        // be asked for with both set. makeRoot fills in the models.
        DetailView::registerPage(
            DetailView::PageKind::album,
            [](const ViewEnvironment& environment, const DetailView::Item& item, QWidget* parent) {
                return new AlbumSketch(*environment.models, *item.album, parent);
            });
        // The home and config folders move into the test's temporary folder before any view is
        // made, so that paths worked out from these variables don't lead to the real user's files.
        home = dir / "home";
        fs::create_directories(home / "Music");
        qputenv("HOME", QByteArray::fromStdString(home.string()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((dir / "config").string()));
        qunsetenv("XDG_MUSIC_DIR");
        qunsetenv("APP_SANDBOX_CONTAINER_ID");
    }
    ~Pictures() override {
        DetailView::unregisterPage(DetailView::PageKind::album);
        LoadingCymbal::setClock({});
        // Reset by hand, since the member would otherwise be destroyed only after this body, too
        // late for the ticks below to let the view's folder watch end.
        root_.reset();
        for (int tick = 0; tick < 3; ++tick) {
            clock->advanceToNext();
            pump();
        }
    }

    // Uses the model that a test has already opened a library in, or makes a fresh one with no
    // library. The models pointer is read after that line because makeModel may only just have
    // created it. The returned view stays owned by the fixture, and a second call would replace
    // it.
    LibraryRootView& makeRoot() {
        ViewEnvironment environment;
        environment.model = model ? model : &makeModel();
        environment.models = models.get();
        root_ = std::make_unique<LibraryRootView>(environment);
        root_->resize(1200, 760);
        root_->show();
        pump();
        return *root_;
    }

    // Gives the songs something to show and to find: "river" stands in the lyrics of A and in the
    // chords of C, and B's checklist has two of its three items ticked.
    void richLibrary() {
        openSampleLibrary();
        writeFile(songA / LibraryLayout::lyricsFileName,
                  "Verse one walks along the river\nthe river runs to the sea\n");
        writeFile(songC / LibraryLayout::chordsFileName, "Am F C G river\n");
        writeFile(songB / LibraryLayout::checklistFileName,
                  "- [x] Lyrics\n- [ ] Demo\n- [x] Mix\n");
        // The files were written after the library was opened, so it is loaded again here instead
        // of waiting for the change to be noticed.
        loadLibraryNow(*model);
    }

    fs::path home;
    std::unique_ptr<LibraryRootView> root_;
};

TEST_F(Pictures, Onboarding) {
    LibraryRootView& view = makeRoot();
    const QImage image = grab(view, "onboarding");
    // One pixel near the corner, clear of the content, tells whether the window painted its ground
    // at all.
    EXPECT_EQ(image.pixelColor(5, 5), Color::ground());
}

TEST_F(Pictures, SplitViewWithSidebarAndSongList) {
    richLibrary();
    LibraryRootView& view = makeRoot();
    models->selection.setSelection(
        SidebarItem::album(model->snapshot().projects[0].albums[0].meta.id));
    pump();
    grab(view, "split-view-album");
    models->selection.setSelection(std::nullopt);
    pump();
    grab(view, "split-view-empty");
    ThemeTone::shared().setNeutral(true);
    models->selection.setSelection(
        SidebarItem::album(model->snapshot().projects[0].albums[0].meta.id));
    ThemeTone::shared().setNeutral(true);
    pump();
    grab(view, "split-view-album-neutral");
    // The tone is one shared object that outlives the test, so it is put back for whatever runs
    // next.
    ThemeTone::shared().setNeutral(false);
}

TEST_F(Pictures, SearchResults) {
    richLibrary();
    LibraryRootView& view = makeRoot();
    QTest::keyClicks(view.sidebar()->searchField(), QStringLiteral("river"));
    pump();
    grab(view, "search-results");
    // Typed keys are added to the text already there; without the clear the query would be
    // "rivernothing like it".
    view.sidebar()->searchField()->clear();
    QTest::keyClicks(view.sidebar()->searchField(), QStringLiteral("nothing like it"));
    pump();
    grab(view, "search-no-match");
}

TEST_F(Pictures, TargetedDropZone) {
    openSampleLibrary();
    QWidget ground;
    ground.setAutoFillBackground(true);
    QPalette palette = ground.palette();
    palette.setColor(QPalette::Window, Color::ground());
    ground.setPalette(palette);
    auto* layout = new QVBoxLayout(&ground);
    layout->setContentsMargins(20, 20, 20, 20);
    auto& zone = *new ImportDropZone(models->imports, &ground);
    layout->addWidget(&zone);
    // The layout's margins take 20 pixels above and 20 below, so adding 40 gives the zone its
    // hinted height: a hint of 120 makes a ground of 160.
    ground.resize(460, zone.sizeHint().height() + 40);
    grab(ground, "drop-zone");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(songA.string()))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    // sendEvent delivers the event before it returns, so the targeted state can be checked without
    // pumping.
    QApplication::sendEvent(&zone, &enter);
    EXPECT_TRUE(zone.isTargeted());
    // The sample is taken halfway across at y 28, which is 8 pixels below the zone's top edge
    // after the 20-pixel margin.
    const QImage targeted = grab(ground, "drop-zone-targeted");
    // The fill is the accent at 12 %.
    const QColor middle = targeted.pixelColor(targeted.width() / 2, 28);
    EXPECT_GT(middle.green(), middle.red());
}

TEST_F(Pictures, LegalSheet) {
    for (const LegalDocument document : allLegalDocuments) {
        LegalDocumentView view(document);
        view.resize(700, 900);
        grab(view, "legal-" + std::string(resourceName(document)));
    }
}

TEST_F(Pictures, EachRowKind) {
    richLibrary();
    models->cloudFiles.setSyncArriving(ArrivingFiles{});
    QWidget sheet;
    PageAccent::set(&sheet, Color::defaultAccent());
    auto* column = new QVBoxLayout(&sheet);
    column->setContentsMargins(20, 20, 20, 20);
    column->addWidget(new SongLineHeader(&sheet));
    const SongNode& b = songNamed("B");
    column->addWidget(new SongLine(models->cloudFiles, models->selection, b, 1, true, &sheet));
    column->addWidget(
        new SongLine(models->cloudFiles, models->selection, songNamed("A"), 2, true, &sheet));
    // B a second time, now without a number and with the flag off, to show the row's other form
    // beside the first.
    column->addWidget(
        new SongLine(models->cloudFiles, models->selection, b, std::nullopt, false, &sheet));
    column->addWidget(new SongListSection(
        models->cloudFiles, models->selection, QStringLiteral("Empty"), {}, [] {}, &sheet));
    column->addWidget(new StillLoadingPage(QStringLiteral("3 files still loading…"), &sheet));
    sheet.resize(760, 560);
    sheet.setAutoFillBackground(true);
    QPalette ground = sheet.palette();
    ground.setColor(QPalette::Window, Color::ground());
    sheet.setPalette(ground);
    grab(sheet, "song-rows");

    SidebarView sidebar(*models);
    sidebar.resize(280, 600);
    // Selected after the sidebar is built, so the picture also depends on the sidebar following a
    // change of selection.
    models->selection.setSelection(SidebarItem::song(b.id()));
    pump();
    grab(sidebar, "sidebar-rows");
}

}  // namespace
}  // namespace cadrillo::testsupport
