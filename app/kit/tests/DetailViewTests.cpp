// The detail pane over a real library folder: which page it shows for the search text
// and each kind of selection, what it hands the page, and when a page is built anew.

#include <QLabel>
#include <QPointer>

#include "app/kit/DetailView.h"
#include "app/kit/EmptyDetail.h"
#include "app/testing/LoadLibraryNow.h"
#include "app/testing/ShellFixture.h"
#include "core/library/SetLists.h"
#include "core/library/SongParts.h"
#include "core/model/LibraryLayout.h"
#include "core/text/Unicode.h"

using namespace cadrillo;

namespace {

// A page that says what it was handed, and counts how often it was told of changes.
class ProbePage : public QLabel, public DetailView::Page {
  public:
    // Building a page leaves changes at 0, so the counter tells a page that was updated in place
    // from one that was built anew.
    ProbePage(const DetailView::Item& item, QWidget* parent) : QLabel(parent) { describe(item); }
    void itemChanged(const DetailView::Item& item) override {
        ++changes;
        describe(item);
    }
    // Only the fields that are set add a piece, in this fixed order. A part selection therefore
    // reads "song One, part Keys", and an item with nothing set gives an empty text. An expected
    // text also proves that the other fields were null.
    void describe(const DetailView::Item& item) {
        QStringList parts;
        if (item.project) parts << QString::fromStdString("project " + item.project->title());
        if (item.album) parts << QString::fromStdString("album " + item.album->title());
        if (item.song) parts << QString::fromStdString("song " + item.song->title());
        if (item.part) parts << QString::fromStdString("part " + item.part->title);
        if (item.setList) parts << QString::fromStdString("set list " + item.setList->name);
        setText(parts.join(", "));
    }
    int changes = 0;
};

// SetUp registers and TearDown unregisters from this one list, so the two stay in step. A kind
// left out here would have no probe page in these tests.
const DetailView::PageKind allKinds[] = {
    DetailView::PageKind::searchResults, DetailView::PageKind::project,
    DetailView::PageKind::album,         DetailView::PageKind::unsorted,
    DetailView::PageKind::song,          DetailView::PageKind::part,
    DetailView::PageKind::setList,       DetailView::PageKind::recentlyDeleted,
    DetailView::PageKind::inbox};

class Detail : public testsupport::ShellTest {
  protected:
    // The order matters: the set list twin must be on disk before the library is opened, and the
    // model must exist before the environment points to it and the view is built from that
    // environment.
    void SetUp() override {
        for (DetailView::PageKind kind : allKinds)
            DetailView::registerPage(kind, [kind](const ViewEnvironment&,
                                                  const DetailView::Item& item, QWidget* parent) {
                auto* page = new ProbePage(item, parent);
                // The number of the kind is the only trace of which factory built the page;
                // shown() reads it back.
                page->setObjectName(QString::number(static_cast<int>(kind)));
                return page;
            });
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        const fs::path band = folders.createProject("Band");
        const fs::path record = folders.createAlbum("Record", band);
        const fs::path one = folders.createSong("One", band, record);
        folders.createSong("Loose", band, std::nullopt);
        partID = SongParts(library).createPart("Keys", InstrumentPreset::grandPiano, one).id;
        // Two set lists whose names differ only in letter case.
        const fs::path gig = SetLists(library).createSetList("Gig");
        // The copy needs a file system that tells letter case apart. Where it does not, both names
        // mean the same file and copy_file throws.
        fs::copy_file(gig, gig.parent_path() / text::asciiLowercased(gig.filename().string()));
        AppModel& m = makeModel();
        await(models->opening.open(dir / "Lib", false));
        environment.model = &m;
        environment.models = models.get();
        view = std::make_unique<DetailView>(environment);
    }
    // Registrations are static and outlive the fixture, so they are taken back here. The view goes
    // first, so it is gone before its page kinds are.
    void TearDown() override {
        view.reset();
        for (DetailView::PageKind kind : allKinds)
            DetailView::unregisterPage(kind);
    }
    AppModel& m() { return *model; }
    // Asks the model for its snapshot at each call, so a test that has reloaded the library should
    // call it again rather than keep the reference.
    const ProjectNode& band() { return m().snapshot().projects.front(); }
    UUID song(std::string_view title) {
        for (const SongNode* node : m().snapshot().allSongs())
            if (node->title() == title) return node->id();
        // Throwing stops the test on a wrong title; a made-up id would pass for a missing song and
        // could satisfy an "EmptyDetail" check.
        throw std::runtime_error("no song");
    }
    // Returns the whole stored name for its beginning. rfind with position 0 can match only at the
    // start, so "Gig" and "gig" each find their own twin.
    std::string setListName(std::string_view title) {
        for (const SetListNode& node : m().snapshot().setLists)
            if (node.name.rfind(title, 0) == 0) return node.name;  // case-sensitive
        throw std::runtime_error("no set list");
    }
    QString shown() {
        if (qobject_cast<EmptyDetail*>(view->page())) return QStringLiteral("EmptyDetail");
        // ProbePage has no Q_OBJECT, so qobject_cast cannot be used for it. A null page or one of
        // another type ends as "?", which no case expects.
        auto* probe = dynamic_cast<ProbePage*>(view->page());
        return probe ? probe->objectName() + ": " + probe->text() : QStringLiteral("?");
    }

    ViewEnvironment environment;
    std::unique_ptr<DetailView> view;
    UUID partID;
};

QString kind(DetailView::PageKind kind) {
    return QString::number(static_cast<int>(kind));
}

TEST_F(Detail, ShowsThePageOfEachSelection) {
    using K = DetailView::PageKind;
    const std::string gig = setListName("Gig");
    const std::string lowerGig = setListName("gig");
    // Without two distinct names the twin cases below would check the same set list twice.
    ASSERT_NE(gig, lowerGig);
    struct Case {
        const char* name;
        std::optional<SidebarItem> selection;
        QString page;
    };
    // One view goes through the rows in turn, so each row also tests the switch from the page
    // before it. Project and unsorted hand over the same item, and only the kind number tells them
    // apart. The part with a random id shows that an existing song is not enough: the placeholder
    // appears instead of the song's page.
    const std::vector<Case> cases{
        {"nothing", std::nullopt, "EmptyDetail"},
        {"project", SidebarItem::project(band().id()), kind(K::project) + ": project Band"},
        {"album", SidebarItem::album(band().albums.front().id()),
         kind(K::album) + ": album Record"},
        {"unsorted", SidebarItem::unsorted(band().id()), kind(K::unsorted) + ": project Band"},
        {"song", SidebarItem::song(song("Loose")), kind(K::song) + ": song Loose"},
        {"part", SidebarItem::part(song("One"), partID), kind(K::part) + ": song One, part Keys"},
        {"part not in the song", SidebarItem::part(song("One"), UUID::random()), "EmptyDetail"},
        {"set list, exact name", SidebarItem::setList(gig),
         kind(K::setList) + ": set list " + QString::fromStdString(gig)},
        {"set list, lower-case twin", SidebarItem::setList(lowerGig),
         kind(K::setList) + ": set list " + QString::fromStdString(lowerGig)},
        {"set list of another case only",
         SidebarItem::setList("GIG." + std::string(LibraryLayout::setListExtension)),
         "EmptyDetail"},
        {"recently deleted", SidebarItem::recentlyDeleted(), kind(K::recentlyDeleted) + ": "},
        {"inbox", SidebarItem::inbox(), kind(K::inbox) + ": "},
        {"missing project", SidebarItem::project(UUID::random()), "EmptyDetail"},
        {"missing album", SidebarItem::album(UUID::random()), "EmptyDetail"},
        {"missing song", SidebarItem::song(UUID::random()), "EmptyDetail"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        models->selection.setSelection(test.selection);
        EXPECT_EQ(shown(), test.page);
    }
}

TEST_F(Detail, SearchTextWinsOverTheSelectionAndClearingRebuildsThePage) {
    models->selection.setSelection(SidebarItem::song(song("Loose")));
    QWidget* songPage = view->page();
    // A single space already counts as search text; it is not trimmed away first.
    models->selection.setSearchText(QStringLiteral(" "));
    EXPECT_EQ(view->identity(), "searchResults");
    models->selection.setSearchText(QString());
    EXPECT_EQ(shown(), kind(DetailView::PageKind::song) + ": song Loose");
    // The selection never changed, yet the page is a new one. The old pointer is only compared,
    // never followed.
    EXPECT_NE(view->page(), songPage);
}

TEST_F(Detail, AnotherItemBuildsANewPageAReloadKeepsIt) {
    models->selection.setSelection(SidebarItem::song(song("Loose")));
    auto* first = dynamic_cast<ProbePage*>(view->page());
    ASSERT_TRUE(first);
    // The song is created on disk through a copy of the library object, and the test then reloads
    // the model to pick it up.
    Library library = *m().library();
    PackageFolders(library).createSong("Third", band().url, std::nullopt);
    loadLibraryNow(m());
    settle();
    EXPECT_EQ(view->page(), first);
    // How often a reload tells the page is left open; it has to be at least once, or the page
    // would go on showing old data.
    EXPECT_GE(first->changes, 1);

    models->selection.setSelection(SidebarItem::song(song("One")));
    EXPECT_NE(view->page(), first);

    // The song goes away: the placeholder with its text.
    fs::remove_all(m().snapshot().song(song("One"))->url);
    // The selection still names the removed song. After the reload its id finds nothing, which
    // leads to the placeholder.
    loadLibraryNow(m());
    settle();
    ASSERT_EQ(shown(), "EmptyDetail");
    auto* empty = qobject_cast<EmptyDetail*>(view->page());
    EXPECT_EQ(empty->message()->text(), "Pick a song, album or project.");
}

// The page left goes out of sight at once and is deleted at a later turn of the event
// loop, not kept: nothing the turn that shows the new page delivers (its posted calls, its
// repaint, the deletions asked for in it) tears the old page down.
TEST_F(Detail, APageLeftHidesAtOnceAndIsDeletedAtALaterTurn) {
    models->selection.setSelection(SidebarItem::song(song("Loose")));
    // QPointer becomes null when the widget is destroyed, so the test can watch for the deletion
    // without touching freed memory.
    const QPointer<QWidget> first = view->page();
    models->selection.setSelection(SidebarItem::song(song("One")));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isHidden());
    QCoreApplication::sendPostedEvents();
    // Deferred deletions are asked for by type, because processing events outside a running event
    // loop does not deliver them by itself. A plain deleteLater() on the old page would be carried
    // out here and fail the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first) << "deleted in the turn that shows the new page";
    // Stops as soon as the page is gone; the limit of 50 turns makes a page that is never deleted
    // fail the test instead of hanging it.
    for (int turn = 0; first && turn < 50; ++turn) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(first);
    // The one direct child widget left is the new page, so the switch leaves no other widget
    // behind.
    EXPECT_EQ(view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 1);
}

}  // namespace
