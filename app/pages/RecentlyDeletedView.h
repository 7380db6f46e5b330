#pragma once

// Everything the library moved to Recently Deleted, newest first: each item can be
// restored or deleted for good, and the whole folder emptied, the last two after a
// confirmation. Items older than 30 days are removed by the library's loads, not here.

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

#include "core/library/DeletedItem.h"

class QVBoxLayout;

namespace cadrillo {

class AppModel;
class LibraryItems;

class RecentlyDeletedView : public QWidget {
    Q_OBJECT

  public:
    RecentlyDeletedView(AppModel& model, LibraryItems& items, QWidget* parent = nullptr);

    const std::vector<DeletedItem>& items() const { return items_; }
    // The listing failed: the page says so instead of "Nothing here.".
    bool listingFailed() const { return listingFailed_; }

    // Lists Recently Deleted again.
    void reload();
    void restore(const DeletedItem& item);
    // Asks before deleting the item for good, or before emptying everything.
    void confirmDelete(const DeletedItem& item);
    void confirmEmpty();
    // The confirmation while one is shown.
    QMessageBox* confirmation() const { return confirmation_; }

    // "Deleted yesterday · from First Album".
    static QString detailLine(const DeletedItem& item, Date now);
    // "Delete 1 Item", "Delete 3 Items".
    static QString emptyActionTitle(std::size_t count);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void deleteForGood();
    void emptyAll();
    void rebuild();

    LibraryItems& libraryItems_;
    AppModel& model_;
    std::vector<DeletedItem> items_;
    bool listingFailed_ = false;
    std::optional<DeletedItem> confirming_;
    bool confirmingEmpty_ = false;
    QPointer<QMessageBox> confirmation_;
    QVBoxLayout* rows_;
};

}  // namespace cadrillo
