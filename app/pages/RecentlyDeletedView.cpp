/*
 * Shows the deleted items of the open library as rows, each with a button to restore it and one to
 * delete it, below a header that can empty the whole list. Data takes one path: reload fetches the
 * items into items_ and rebuild then draws every row from them, so each action ends in a reload
 * instead of touching single rows. Deleting runs in two halves: a confirm method opens the
 * question, and its accepting callback does the work and reloads.
 */
#include "app/pages/RecentlyDeletedView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/library/AppModel.h"
#include "app/library/LibraryItems.h"
#include "app/pages/Confirmation.h"
#include "app/pages/PageText.h"
#include "core/model/LibraryLayout.h"
#include "core/text/RelativeDate.h"

namespace cadrillo {

namespace fs = std::filesystem;

RecentlyDeletedView::RecentlyDeletedView(AppModel& model, LibraryItems& items, QWidget* parent)
    : QWidget(parent), libraryItems_(items), model_(model) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = PageText::transparentScrollArea(this);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    rows_ = new QVBoxLayout(content);
    rows_->setContentsMargins(32, 20, 32, 32);
    rows_->setSpacing(0);
    PageText::setScrollContent(scroll, content);
    // A new snapshot may come with other deleted items, so the list is fetched again, even while
    // the page is hidden.
    connect(&model_, &AppModel::snapshotChanged, this, &RecentlyDeletedView::reload);
    // Labels and buttons get their colours when they are made, so a new tone needs new rows. The
    // items stay as they are and are not fetched again.
    Color::followTone(this, [this] { rebuild(); });
}

void RecentlyDeletedView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    reload();
}

void RecentlyDeletedView::reload() {
    // Cleared before the fetch, so a closed library or a failed listing leaves no rows of the last
    // run behind.
    items_.clear();
    // Each snapshot and each showing of the page leads here, so a folder that stays unreadable
    // would report its error every time. The flag of the last run holds that back, and a listing
    // that works resets it, so a later failure is reported again.
    const bool failedBefore = listingFailed_;
    listingFailed_ = false;
    if (model_.library()) {
        try {
            items_ = libraryItems_.recentlyDeleted();
        } catch (const std::exception& error) {
            // A folder that can't be listed is not an empty one: say so, once.
            listingFailed_ = true;
            if (!failedBefore) model_.reportError(error);
        }
    }
    rebuild();
}

QString RecentlyDeletedView::detailLine(const DeletedItem& item, Date now) {
    // The loop climbs from the innermost folder outwards and stops at the first one with a package
    // extension; with none, the parent stays as it was. For a take whose parent is
    // "Album/Song/Takes", where only the first two are packages, it passes "Takes" and names the
    // song.
    fs::path parent(item.originalParent);
    // A take, part, tab or session lay in a folder of its song: it was deleted from the song.
    for (fs::path folder = parent; folder.has_filename(); folder = folder.parent_path())
        if (std::ranges::any_of(LibraryLayout::packageExtensions, [&](std::string_view extension) {
                return LibraryLayout::hasExtension(folder.filename().string(), extension);
            })) {
            parent = folder;
            break;
        }
    const QString place =
        parent.empty() ? QStringLiteral("the library") : PageText::qText(parent.stem().string());
    return QStringLiteral("Deleted ") + PageText::qText(text::relativeDate(item.deletedAt, now)) +
           QStringLiteral(" \u00B7 from ") + place;
}

QString RecentlyDeletedView::emptyActionTitle(std::size_t count) {
    return count == 1 ? QStringLiteral("Delete 1 Item")
                      : QStringLiteral("Delete %1 Items").arg(count);
}

void RecentlyDeletedView::restore(const DeletedItem& item) {
    libraryItems_.restoreDeleted(item);
    reload();
}

void RecentlyDeletedView::confirmDelete(const DeletedItem& item) {
    // Held until the answer comes, as deleteForGood purges the item kept here. The second callback
    // lets go of it.
    confirming_ = item;
    confirmation_ = Confirmation::ask(
        this,
        QStringLiteral("Delete \u201C") + PageText::qText(item.title) +
            QStringLiteral("\u201D for good?"),
        QStringLiteral("This can't be undone."), QStringLiteral("Delete for Good"),
        [this] { deleteForGood(); }, [this] { confirming_.reset(); });
}

void RecentlyDeletedView::confirmEmpty() {
    confirmingEmpty_ = true;
    // The button counts the items listed when the question opens, while emptyAll hands over no
    // list of its own.
    confirmation_ = Confirmation::ask(
        this, QStringLiteral("Delete everything in Recently Deleted for good?"),
        QStringLiteral("Their files, version history and offline copies are removed. This "
                       "can't be undone."),
        emptyActionTitle(items_.size()), [this] { emptyAll(); },
        [this] { confirmingEmpty_ = false; });
}

void RecentlyDeletedView::deleteForGood() {
    if (!confirming_) return;
    // Asked again at the answer, since the library may have been closed while the question stood
    // open. The reload then shows an empty page.
    if (model_.library()) libraryItems_.purgeDeleted(*confirming_);
    reload();
}

void RecentlyDeletedView::emptyAll() {
    if (model_.library()) libraryItems_.emptyRecentlyDeleted();
    reload();
}

void RecentlyDeletedView::rebuild() {
    PageText::clearLayout(rows_);
    auto* header = new QWidget;
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(0, 12, 0, 12);
    headerLayout->setSpacing(6);
    headerLayout->addWidget(PageText::label(QStringLiteral("Recently Deleted"),
                                            Font::title(Font::pageTitle), Color::ink()));
    headerLayout->addWidget(
        PageText::label(QStringLiteral("Kept for 30 days, then removed for good."), systemFont(14),
                        Color::mutedInk()));
    if (!items_.empty()) {
        auto* empty =
            PageText::textButton(QStringLiteral("Empty Recently Deleted\u2026"), Color::warning());
        empty->setObjectName(QStringLiteral("emptyRecentlyDeleted"));
        connect(empty, &QPushButton::clicked, this, &RecentlyDeletedView::confirmEmpty);
        headerLayout->addSpacing(4);
        headerLayout->addWidget(empty, 0, Qt::AlignLeft);
    }
    rows_->addWidget(header);

    if (items_.empty())
        rows_->addWidget(
            PageText::label(listingFailed_ ? QStringLiteral("Recently Deleted couldn't be listed.")
                                           : QStringLiteral("Nothing here."),
                            systemFont(14), Color::mutedInk()));
    // One moment for all rows, so two items deleted together can't read differently when midnight
    // passes between them.
    const Date now = std::chrono::system_clock::now();
    for (const DeletedItem& item : items_) {
        auto* row = new QWidget;
        row->setObjectName(PageText::qText(item.id));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 4, 0, 4);
        auto* text = new QVBoxLayout;
        text->setSpacing(2);
        text->addWidget(PageText::label(PageText::qText(item.title), systemFont(15, QFont::Medium),
                                        Color::ink()));
        text->addWidget(PageText::label(detailLine(item, now), systemFont(12), Color::mutedInk()));
        layout->addLayout(text);
        layout->addStretch(1);
        auto* restoreButton = PageText::textButton(QStringLiteral("Restore"), Color::ink());
        auto* deleteButton = PageText::textButton(QStringLiteral("Delete Now"), Color::warning());
        restoreButton->setObjectName(QStringLiteral("restore"));
        deleteButton->setObjectName(QStringLiteral("deleteNow"));
        // Both buttons hold a copy of the item: the loop's reference points into items_, which
        // reload clears.
        connect(restoreButton, &QPushButton::clicked, this, [this, item] { restore(item); });
        connect(deleteButton, &QPushButton::clicked, this, [this, item] { confirmDelete(item); });
        layout->addWidget(restoreButton);
        layout->addWidget(deleteButton);
        rows_->addWidget(row);
    }
    rows_->addStretch(1);
}

}  // namespace cadrillo
