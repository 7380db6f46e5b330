/*
 * Ties each kind of library page to a function that makes its widget, and gives pages one shared
 * table of optional widget makers to call through. registerPages() hands the detail pane one
 * factory per page kind; each factory takes its models from the environment and its subject from
 * the item. playAll(), lyricSheet() and checklist() look in the table on every call, so a slot
 * filled later counts for widgets made after that, not for pages already built. An empty slot
 * gives null for the first two and a plain titled header for the checklist.
 */
#include "app/pages/LibraryPages.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/DetailView.h"
#include "app/kit/StillLoadingLabel.h"
#include "app/kit/ViewEnvironment.h"
#include "app/library/LibraryModels.h"
#include "app/pages/AlbumView.h"
#include "app/pages/InboxView.h"
#include "app/pages/PageText.h"
#include "app/pages/ProjectView.h"
#include "app/pages/RecentlyDeletedView.h"
#include "app/pages/SetListPage.h"
#include "app/pages/UnsortedView.h"
#include "app/window/SectionHeader.h"

namespace cadrillo::LibraryPages {

using Kind = DetailView::PageKind;

// The factories dereference what they are given without a check: the environment must hold the
// models, and an item must carry the member its kind reads, such as the project for a project
// page.
void registerPages() {
    DetailView::registerPage(Kind::project,
                             [](const ViewEnvironment& environment, const DetailView::Item& item,
                                QWidget* parent) -> QWidget* {
                                 return new ProjectView(*environment.models, *item.project, parent);
                             });
    DetailView::registerPage(Kind::album,
                             [](const ViewEnvironment& environment, const DetailView::Item& item,
                                QWidget* parent) -> QWidget* {
                                 return new AlbumView(*environment.models, *item.album, parent);
                             });
    // The unsorted songs page also takes its subject from the item's project, so an item of this
    // kind needs that member set just as a project item does.
    DetailView::registerPage(
        Kind::unsorted,
        [](const ViewEnvironment& environment, const DetailView::Item& item, QWidget* parent)
            -> QWidget* { return new UnsortedView(*environment.models, *item.project, parent); });
    DetailView::registerPage(Kind::setList,
                             [](const ViewEnvironment& environment, const DetailView::Item& item,
                                QWidget* parent) -> QWidget* {
                                 LibraryModels& models = *environment.models;
                                 return new SetListPage(models.model, models.setLists,
                                                        models.lyricSheets, *item.setList, parent);
                             });
    DetailView::registerPage(Kind::recentlyDeleted,
                             [](const ViewEnvironment& environment, const DetailView::Item&,
                                QWidget* parent) -> QWidget* {
                                 return new RecentlyDeletedView(environment.models->model,
                                                                environment.models->items, parent);
                             });
    // Besides the models, this page needs the environment's takes and now-playing model, so both
    // must be set before an inbox item is shown.
    DetailView::registerPage(Kind::inbox,
                             [](const ViewEnvironment& environment, const DetailView::Item&,
                                QWidget* parent) -> QWidget* {
                                 return new InboxView(*environment.models, *environment.takes,
                                                      *environment.nowPlaying, parent);
                             });
}

Slots& filledSlots() {
    // Made on the first call and kept until the program ends. Callers get a reference to this one
    // object, so assigning to a member fills the slot for all pages.
    static Slots filled;
    return filled;
}

// Null means no area has filled the slot, so a caller must check the result before adding it to a
// layout. The items are moved on only when the slot is filled.
QWidget* playAll(LibraryModels& models, std::vector<QueueItem> items, const QString& title) {
    return filledSlots().playAll ? filledSlots().playAll(models, std::move(items), title) : nullptr;
}

QWidget* lyricSheet(LibraryModels& models, const std::vector<UUID>& songIDs, const QString& name) {
    return filledSlots().lyricSheet ? filledSlots().lyricSheet(models, songIDs, name) : nullptr;
}

QWidget* checklist(LibraryModels& models, PackageRef owner, const QString& file,
                   const QString& title) {
    if (filledSlots().checklist) return filledSlots().checklist(models, owner, file, title);
    // Has no parent yet: whoever receives the card must put it in a layout or give it a parent,
    // which then owns it. The zero margins keep the header flush with the card's edges.
    auto* card = new QWidget;
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(new SectionHeader(title));
    return card;
}

QWidget* stillLoadingPage(const QString& detail) {
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    auto* block = new QWidget;
    // The cap makes a long detail line wrap into a narrow block instead of running across the
    // whole page.
    block->setMaximumWidth(360);
    auto* stack = new QVBoxLayout(block);
    stack->setSpacing(10);
    stack->addWidget(new StillLoadingLabel(QString(), 28), 0, Qt::AlignHCenter);
    auto* line = PageText::label(QStringLiteral("Still loading from Cadrillo Cloud\u2026"),
                                 systemFont(15, QFont::Medium), Color::ink());
    line->setAlignment(Qt::AlignHCenter);
    stack->addWidget(line);
    auto* under = PageText::label(detail, systemFont(12), Color::mutedInk());
    under->setWordWrap(true);
    under->setAlignment(Qt::AlignHCenter);
    stack->addWidget(under);
    // This stretch and the equal one after the block share the spare height, which holds the block
    // in the vertical middle.
    outer->addStretch(1);
    outer->addWidget(block, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    return page;
}

}  // namespace cadrillo::LibraryPages
