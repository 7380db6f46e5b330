/*
 * Shows the unsorted songs of one project under the project's title, in a scrolling column that is
 * thrown away and built again on each change. The constructor makes only the lasting frame;
 * rebuild() fills it, prompted by a new library snapshot, a change of tone or a new item from the
 * detail view.
 */
#include "app/pages/UnsortedView.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/library/LibraryModels.h"
#include "app/pages/PageText.h"
#include "app/window/SongListSection.h"

namespace cadrillo {

UnsortedView::UnsortedView(LibraryModels& models, const ProjectNode& project, QWidget* parent)
    : QWidget(parent), models_(models), model_(models.model), project_(project) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = PageText::transparentScrollArea(this);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(32, 32, 32, 32);
    column_->setSpacing(20);
    PageText::setScrollContent(scroll, content);
    // Connected only after column_ exists, since rebuild() clears and fills it.
    connect(&model_, &AppModel::snapshotChanged, this, &UnsortedView::rebuild);
    // The labels are given their ink colours when built, so a new tone needs new labels.
    Color::followTone(this, [this] { rebuild(); });
}

// An item without a project keeps the current one but still rebuilds.
void UnsortedView::itemChanged(const DetailView::Item& item) {
    if (item.project) project_ = *item.project;
    rebuild();
}

void UnsortedView::rebuild() {
    PageText::clearLayout(column_);
    // The snapshot's version wins over the one held. When the project is no longer in the
    // snapshot, the last known one stays on show.
    if (const ProjectNode* fresh = model_.snapshot().project(project_.id())) project_ = *fresh;
    PageAccent::set(
        this,
        Color::fromRGB(models_.art.accentColor(model_.snapshot().artURLForProject(project_.id()))));
    column_->addWidget(
        PageText::label(PageText::qText(project_.title()), systemFont(13), Color::mutedInk()));
    column_->addWidget(
        PageText::label(QStringLiteral("Unsorted"), Font::title(Font::pageTitle), Color::ink()));
    // The callback holds its own copy of the project's id, so it doesn't read project_ later.
    column_->addWidget(new SongListSection(
        models_.cloudFiles, models_.selection, QStringLiteral("Songs"), project_.unsorted,
        [models = &models_, id = project_.id()] { models->items.newSong(id, std::nullopt); }));
    // Takes up the spare height, so a short list stays at the top.
    column_->addStretch(1);
}

}  // namespace cadrillo
