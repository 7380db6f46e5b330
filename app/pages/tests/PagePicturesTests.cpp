// Pictures of every page in the detail pane, narrow and wide, in both tones, written to
// the build folder for people to look at.

#include "app/kit/DetailView.h"
#include "app/kit/ViewEnvironment.h"
#include "app/pages/LibraryPages.h"
#include "app/pages/tests/PagesFixture.h"
#include "core/library/PackageFolders.h"
#include "core/library/RecentlyDeleted.h"
#include "core/library/SetLists.h"

using namespace cadrillo;
using namespace std::chrono_literals;
using testsupport::PagesTest;

// Writes a library to disk, opens it and saves 20 pictures: five pages, each at two widths and in
// two tones. The checks are few: that a page was found for the selection and that each picture
// could be saved.
TEST_F(PagesTest, PicturesOfEveryPage) {
    Library library = makeLibrary(dir / "Lib");
    PackageFolders folders(library);
    const fs::path band = folders.createProject("Night Drive");
    const fs::path record = folders.createAlbum("Neon Coast", band);
    const std::vector<std::pair<std::string, SongStatus>> songs{
        {"Harbour Lights", SongStatus::done},
        {"Slow Engine", SongStatus::mixing},
        {"Glass Avenue", SongStatus::demo},
        {"Last Ferry", SongStatus::idea},
        {"Northbound", SongStatus::writing}};
    for (const auto& [title, status] : songs) {
        const fs::path song = folders.createSong(title, band, record);
        // A new song is created from its title and place alone, so status, tempo and key are
        // written in a second step.
        library.updateMeta<SongMeta>(song, [status](SongMeta& meta) {
            meta.status = status;
            meta.bpm = MeterBPM(96);
            meta.key = "Am";
        });
    }
    folders.createAlbum("Demos", band);
    // No album is given, which puts this song on the unsorted page.
    folders.createSong("Loose Idea", band, std::nullopt);
    // Cover art of warm orange, so the album page takes its accent.
    QImage art(400, 400, QImage::Format_RGB32);
    art.fill(QColor(230, 120, 40));
    const fs::path artFile = dir / "art.png";
    art.save(QString::fromStdString(artFile.string()));
    folders.setArt<AlbumMeta>(artFile, record);

    const fs::path listFile = SetLists(library).createSetList("Friday at the Cellar");
    SetList list = SetLists::readSetList(library, listFile);
    list.date = "Fri 12 Dec";
    list.place = "The Cellar";
    // None of the songs carries an id, only a title. Two of the titles match songs created above
    // and "A Cover" matches none, so the page shows both kinds.
    list.entries = {SetListSong{std::nullopt, "Harbour Lights", "capo 2"},
                    SetListSong{std::nullopt, "Slow Engine", ""}, SetList::Divider{"Break"},
                    SetListSong{std::nullopt, "A Cover", "Sam starts"}};
    SetLists(library).saveSetList(list, listFile);
    const fs::path old = folders.createProject("Old Ideas");
    // Dated 26 hours back, so the page has an age to show.
    RecentlyDeleted(library).moveToRecentlyDeleted(old, "Old Ideas",
                                                   std::chrono::system_clock::now() - 26h);
    // The model opens the folder after everything above has been written, so the pages need no
    // reload.
    openLibrary(dir / "Lib");

    // Registered before the pane is made; a selection that finds no page would leave the pane at
    // "empty" and fail the check below.
    LibraryPages::registerPages();
    ViewEnvironment environment;
    environment.model = model;
    environment.models = models.get();
    DetailView pane(environment);
    pane.show();
    const ProjectNode& project = model->snapshot().projects.front();
    const std::vector<std::pair<std::string, SidebarItem>> pages{
        {"project", SidebarItem::project(project.id())},
        {"unsorted", SidebarItem::unsorted(project.id())},
        {"album", SidebarItem::album(project.albums.front().id())},
        {"setlist", SidebarItem::setList(model->snapshot().setLists.front().name)},
        {"recently-deleted", SidebarItem::recentlyDeleted()}};
    for (bool neutral : {false, true}) {
        // The tone is shared by the whole process. The fixture's destructor sets it back, so later
        // tests don't inherit the neutral one.
        ThemeTone::shared().setNeutral(neutral);
        for (const auto& [name, item] : pages) {
            models->selection.setSelection(item);
            EXPECT_NE(pane.identity(), QStringLiteral("empty")) << name;
            for (const auto& [width, size] : {std::pair{900, "narrow"}, std::pair{1300, "wide"}}) {
                pane.resize(width, 820);
                // Handling a resize can post further layout events, so one round might picture a
                // page that is half laid out.
                for (int i = 0; i < 3; ++i)
                    QApplication::processEvents();
                // The last album picture, for example, is named "album-wide-neutral".
                savePicture(pane, name + "-" + size + (neutral ? "-neutral" : ""));
            }
        }
    }
    // The models outlive this local pane, so the selection is cleared while the pane is still
    // there to follow it.
    models->selection.setSelection(std::nullopt);
}
