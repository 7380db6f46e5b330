/*
 * Shows one project: its art, title, counts and actions on top, then its albums and unsorted
 * songs, with the checklist for new songs in the rail. The page draws from project_, its own copy
 * of the project's node, which itemChanged and accent replace with newer ones, and from the
 * model's snapshot for art and the play queue. Changes don't touch that copy: they go to the
 * library's models. The handlers that send them hold the models and an id instead of a node, so
 * replacing project_ leaves them valid.
 */
#include "app/pages/ProjectView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/kit/ArtThumb.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/DamagedBanner.h"
#include "app/kit/EditableTitle.h"
#include "app/kit/StillLoadingLabel.h"
#include "app/kit/SymbolIcons.h"
#include "app/library/LibraryModels.h"
#include "app/pages/AlbumGrid.h"
#include "app/pages/ArtWell.h"
#include "app/pages/LibraryPages.h"
#include "app/pages/PageText.h"
#include "app/window/PageColumns.h"
#include "app/window/PageMenu.h"
#include "app/window/SectionCollapse.h"
#include "app/window/SectionHeader.h"
#include "app/window/SongListSection.h"
#include "core/library/QueueItems.h"
#include "core/model/LibraryLayout.h"

namespace cadrillo {

namespace {

using PageText::qText;

// Only exactly one takes the singular: 0 gives "0 albums", 1 gives "1 album".
QString counted(std::size_t n, const char* one, const char* many) {
    return n == 1 ? QStringLiteral("1 ") + QString::fromUtf8(one)
                  : QString::number(n) + QStringLiteral(" ") + QString::fromUtf8(many);
}

// A tile that takes a click anywhere in its rectangle.
class Tile : public QWidget {
  public:
    // May be left empty; a click then does nothing.
    std::function<void()> onClick;

  protected:
    // Acts on release, and only inside the tile, so a press can be taken back by dragging off
    // before letting go.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            onClick)
            onClick();
    }
};

}  // namespace

// start() is called here and not left to the base's constructor: only now is project_ set, and
// only now do virtual calls reach this class.
ProjectView::ProjectView(LibraryModels& models, const ProjectNode& project, QWidget* parent)
    : PackagePage(models, project.id(), parent), project_(project) {
    start();
}

// An item that carries no project leaves the copy as it was, but the page is rebuilt all the same.
void ProjectView::itemChanged(const DetailView::Item& item) {
    if (item.project) project_ = *item.project;
    rebuild();
}

// Songs inside albums and unsorted ones are counted together: two albums of 10 and 1 songs with 3
// unsorted give "2 albums · 14 songs".
QString ProjectView::countLine(const ProjectNode& project) {
    std::size_t songs = project.unsorted.size();
    for (const AlbumNode& album : project.albums)
        songs += album.songs.size();
    return counted(project.albums.size(), "album", "albums") + QStringLiteral(" \u00B7 ") +
           counted(songs, "song", "songs");
}

// Besides finding the colour, this brings project_ up to date. If the project is no longer in the
// snapshot, the last copy stays.
QColor ProjectView::accent() {
    // The snapshot's node, whoever reloaded it.
    if (const ProjectNode* fresh = model_.snapshot().project(project_.id())) project_ = *fresh;
    return Color::fromRGB(
        models_.art.accentColor(model_.snapshot().artURLForProject(project_.id())));
}

QWidget* ProjectView::albumTile(const AlbumNode& album) {
    auto* tile = new Tile;
    tile->setObjectName(qText(album.title()));
    tile->setCursor(Qt::PointingHandCursor);
    auto* stack = new QVBoxLayout(tile);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    auto* thumb = new ArtThumb(models_.art, model_.snapshot().artURLForAlbum(album.id()),
                               qText(album.title()), 150, tile);
    thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack->addWidget(thumb);
    stack->addSpacing(2);
    auto* title =
        PageText::label(qText(album.title()), systemFont(14, QFont::Medium), Color::ink());
    title->setMaximumWidth(150);
    stack->addWidget(title);
    stack->addWidget(PageText::label(counted(album.songs.size(), "song", "songs"), systemFont(12),
                                     Color::mutedInk()));
    // Mouse events pass through everything inside to the tile, which alone handles the click. This
    // must follow the last child added, or a later label would keep its clicks to itself.
    for (QWidget* child : tile->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Takes the id by value: the album is a reference into project_, which may be replaced while
    // the tile is still there.
    tile->onClick = [models = &models_, id = album.id()] {
        models->selection.setSelection(SidebarItem::album(id));
    };
    return tile;
}

// Fills the column from top to bottom: damage banner, header, loading notice, sections.
void ProjectView::build(QVBoxLayout* column) {
    const UUID id = project_.id();
    const QString title = qText(project_.title());
    const auto art = model_.snapshot().artURLForProject(id);
    if (project_.isDamaged)
        column->addWidget(new DamagedBanner(QStringLiteral("project"),
                                            QString::fromUtf8(LibraryLayout::projectFileName)));

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(20);
    auto* well = new ArtWell(models_.art, models_.model.services().workFolder, art, title, 120);
    well->onSet = [models = &models_, id](const std::filesystem::path& file) {
        models->items.setArt(PackageRef::project(id), file);
    };
    // Set only when there is art, so a well without any has nothing to remove.
    if (art)
        well->onRemove = [models = &models_, id] {
            models->items.removeArt(PackageRef::project(id));
        };
    headerRow->addWidget(well, 0, Qt::AlignBottom);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(6);
    auto* editable = new EditableTitle(title, 52);
    editable->setObjectName(QStringLiteral("title"));
    // A project that was just created opens with its title ready to be typed over.
    editable->setFocusOnAppear(models_.selection.justCreatedID() == id);
    editable->followFlushRequests(models_.texts);
    editable->onCommit = [models = &models_, id](const QString& text) {
        models->items.rename(PackageRef::project(id), text.toStdString());
    };
    titles->addWidget(editable);
    auto* counts = PageText::label(countLine(project_), systemFont(13), Color::mutedInk());
    counts->setObjectName(QStringLiteral("counts"));
    titles->addWidget(counts);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    // playAll may give no button, and the row then starts with the page menu.
    if (QWidget* play =
            LibraryPages::playAll(models_, projectQueueItems(model_.snapshot(), id), title))
        actions->addWidget(play);
    actions->addWidget(new PageMenu(models_, PackageRef::project(id), title));
    actions->addStretch(1);
    titles->addSpacing(10);
    titles->addLayout(actions);
    headerRow->addLayout(titles, 1);
    column->addWidget(header);

    // While files arrive, a project with nothing in it yet shows only the loading page, without
    // the sections or New Album, so it doesn't pass for an empty one. As soon as one album or
    // unsorted song is there, the sections appear under a small loading label.
    const bool arriving = models_.cloudFiles.isArriving(PackageRef::project(id));
    if (arriving && project_.albums.empty() && project_.unsorted.empty()) {
        column->addWidget(LibraryPages::stillLoadingPage(
            QStringLiteral("Its albums and songs appear here as they arrive.")));
        return;
    }
    if (arriving)
        column->addWidget(
            new StillLoadingLabel(QStringLiteral("Still loading from Cadrillo Cloud\u2026"), 18));

    auto* columns = new PageColumns(isWide());
    auto* albums = new QWidget;
    // The key names the section and not the project, so it is the same on every project's page.
    // The two other sections do likewise.
    CollapseKey::set(albums, QStringLiteral("project.albums"));
    auto* albumsStack = new QVBoxLayout(albums);
    albumsStack->setContentsMargins(0, 0, 0, 0);
    albumsStack->setSpacing(14);
    auto* newAlbum = new QToolButton;
    newAlbum->setText(QStringLiteral("New Album"));
    newAlbum->setIcon(SymbolIcons::icon("plus", 12, Color::mutedInk()));
    newAlbum->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    newAlbum->setAutoRaise(true);
    newAlbum->setObjectName(QStringLiteral("newAlbum"));
    Color::setTextColor(newAlbum, Color::mutedInk());
    connect(newAlbum, &QToolButton::clicked, this,
            [models = &models_, id] { models->items.newAlbum(id); });
    albumsStack->addWidget(new SectionHeader(QStringLiteral("Albums"), newAlbum));
    // The same 150 as the thumbnail and the title's greatest width in albumTile; change them
    // together.
    auto* grid = new AlbumGrid(150, 20, 20);
    for (const AlbumNode& album : project_.albums)
        grid->addTile(albumTile(album));
    albumsStack->addWidget(new SectionBody(grid));
    columns->addMain(albums);

    auto* unsorted = new SongListSection(
        models_.cloudFiles, models_.selection, QStringLiteral("Unsorted"), project_.unsorted,
        [models = &models_, id] { models->items.newSong(id, std::nullopt); });
    CollapseKey::set(unsorted, QStringLiteral("project.unsorted"));
    columns->addMain(unsorted);

    QWidget* checklist =
        LibraryPages::checklist(models_, PackageRef::project(id),
                                QString::fromUtf8(LibraryLayout::songChecklistTemplateFileName),
                                QStringLiteral("Starting checklist for new songs"));
    CollapseKey::set(checklist, QStringLiteral("project.songChecklistTemplate"));
    columns->addRail(checklist);
    // New sections count as hidden to the columns until shown.
    for (const auto* sections : {&columns->mainSections(), &columns->railSections()})
        for (QWidget* section : *sections)
            section->show();
    // Added only after the loop above has shown the sections, so the columns don't join the page
    // with sections they count as hidden.
    column->addWidget(columns);
}

}  // namespace cadrillo
