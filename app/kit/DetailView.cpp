/*
 * Keeps one page that matches the search text, the selection and the snapshot. A change to any of
 * the three runs choosePage(), which works out an item and an identity string, then refreshes the
 * page it has or replaces it. Replacing takes two passes: the first hides the old page and starts
 * over, the second builds the new one. The factories sit in one registry shared by every pane, so
 * a page's kind must be registered before a pane chooses it.
 */
#include "app/kit/DetailView.h"

#include <QPainter>
#include <QVBoxLayout>

#include <map>
#include <utility>

#include "app/base/LaterTurn.h"
#include "app/base/ThemeTone.h"
#include "app/kit/Color.h"
#include "app/kit/EmptyDetail.h"
#include "app/library/LibraryModels.h"

namespace cadrillo {

namespace {

// Made on first use, so a registration that runs during static initialisation finds the map ready.
std::map<DetailView::PageKind, DetailView::PageFactory>& pages() {
    static std::map<DetailView::PageKind, DetailView::PageFactory> registered;
    return registered;
}

QString text(const UUID& id) {
    return QString::fromStdString(id.text());
}

}  // namespace

// Registering a kind again replaces its factory; pages already built stay as they are.
void DetailView::registerPage(PageKind kind, PageFactory factory) {
    pages()[kind] = std::move(factory);
}

void DetailView::unregisterPage(PageKind kind) {
    pages().erase(kind);
}

DetailView::DetailView(const ViewEnvironment& environment, QWidget* parent)
    : QWidget(parent), environment_(environment) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    LibraryModels& models = *environment_.models;
    connect(&models.selection, &LibrarySelection::searchTextChanged, this, &DetailView::choosePage);
    connect(&models.selection, &LibrarySelection::selectionChanged, this, &DetailView::choosePage);
    connect(&models.model, &AppModel::snapshotChanged, this, &DetailView::choosePage);
    Color::followTone(this);
    choosePage();
}

void DetailView::choosePage() {
    LibraryModels& models = *environment_.models;
    const LibrarySnapshot& snapshot = models.model.snapshot();
    std::optional<Item> item;
    // This stands unless a node is found below: an item missing from the snapshot, such as a
    // deleted song, leads to EmptyDetail.
    QString identity = QStringLiteral("empty");
    auto found = [&](Item chosen, QString id) {
        item = chosen;
        identity = std::move(id);
    };
    // A typed search goes before the selection, which is left untouched and shows again once the
    // text is cleared.
    if (!models.selection.searchText().isEmpty()) {
        found({PageKind::searchResults}, QStringLiteral("searchResults"));
    } else if (const auto& selection = models.selection.selection()) {
        const UUID& id = selection->id();
        switch (selection->kind()) {
            case SidebarItem::Kind::project:
                if (const ProjectNode* project = snapshot.project(id))
                    found({.kind = PageKind::project, .project = project}, "project:" + text(id));
                break;
            case SidebarItem::Kind::album:
                if (const AlbumNode* album = snapshot.album(id))
                    found({.kind = PageKind::album, .album = album}, "album:" + text(id));
                break;
            case SidebarItem::Kind::unsorted:
                // An unsorted entry carries its project's id; only the identity's prefix tells it
                // from the project's own page.
                if (const ProjectNode* project = snapshot.project(id))
                    found({.kind = PageKind::unsorted, .project = project}, "unsorted:" + text(id));
                break;
            case SidebarItem::Kind::song:
                if (const SongNode* song = snapshot.song(id))
                    found({.kind = PageKind::song, .song = song}, "song:" + text(id));
                break;
            case SidebarItem::Kind::part:
                // The selection's id names the song, and the part is looked up inside it by its
                // own id.
                if (const SongNode* song = snapshot.song(id)) {
                    for (const InstrumentPart& part : song->meta.parts)
                        if (part.id == selection->partID()) {
                            found({.kind = PageKind::part, .song = song, .part = &part},
                                  "part:" + text(part.id));
                            break;
                        }
                }
                break;
            case SidebarItem::Kind::setList:
                for (const SetListNode& node : snapshot.setLists)
                    if (node.name == selection->setListName()) {
                        found({.kind = PageKind::setList, .setList = &node},
                              "setList:" + QString::fromStdString(node.name));
                        break;
                    }
                break;
            case SidebarItem::Kind::recentlyDeleted:
                found({PageKind::recentlyDeleted}, QStringLiteral("recentlyDeleted"));
                break;
            case SidebarItem::Kind::inbox:
                found({PageKind::inbox}, QStringLiteral("inbox"));
                break;
        }
    }
    // No item and no factory both end at pages().end(). The identity is then reset, so that two
    // such choices in a row keep the same EmptyDetail.
    const auto factory = item ? pages().find(item->kind) : pages().end();
    if (factory == pages().end()) identity = QStringLiteral("empty");

    if (page_ && identity == identity_) {
        // The page may still hold pointers into the former snapshot, so the new nodes are handed
        // over even though the identity is the same. A page that does not implement Page is left
        // as it is.
        if (auto* updating = dynamic_cast<Page*>(page_); updating && item)
            updating->itemChanged(*item);
        update();
        return;
    }
    if (page_) {
        // Hiding lets the old page write its pending edits, which can replace the
        // snapshot and with it the node found above: look again once it is gone. (A
        // choice made meanwhile, on the snapshot's change, finds no page to close.)
        QWidget* old = std::exchange(page_, nullptr);
        identity_.clear();
        old->hide();
        // Let go of after the turn that builds and paints the new page, so that its
        // deletion does not add to the wait for it.
        atALaterTurn(old, [old] { old->deleteLater(); });
        // The item and factory found above are not used past this point, as hiding may have made
        // them stale.
        return choosePage();
    }
    identity_ = identity;
    page_ = factory == pages().end() ? new EmptyDetail(models.imports, this)
                                     : factory->second(environment_, *item, this);
    layout()->addWidget(page_);
    page_->show();
    update();
}

bool DetailView::pageLeft(const QWidget* inside) {
    // Climbs to the widget directly under a pane. isHidden() tells an explicit hide(), whereas
    // isVisible() would also be false when only the window is out of sight. A null start gives
    // false.
    for (const QWidget* page = inside; page; page = page->parentWidget())
        if (qobject_cast<const DetailView*>(page->parentWidget())) return page->isHidden();
    return false;
}

void DetailView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The ground is read at each paint, which is why choosePage() asks for an update even when the
    // page stays.
    painter.fillRect(rect(), Color::fromRGB(environment_.models->selection.pageBackground()));
}

}  // namespace cadrillo
