#pragma once

// The library window's sidebar: the brand mark and the search field above one tree of
// rows (Inbox, set lists, projects with albums and songs, My Library, Recently
// Deleted), and a bar with New Project, Refresh and the library notes below. Choosing a
// row sets the model's selection; a selected part highlights its song. The groups the
// user closed stay closed while the sidebar lives.

#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWidget>

#include <set>

#include "app/library/PackageRef.h"
#include "app/window/SidebarModel.h"

class QLineEdit;
class QVariantAnimation;
class QMenu;
class QToolButton;

namespace cadrillo {

class AppModel;
struct LibraryModels;

class SidebarView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int minimumWidth = 220;
    static constexpr int idealWidth = 260;
    static constexpr int rowHeight = 28;
    static constexpr int warningsWidth = 340;

    explicit SidebarView(LibraryModels& models, QWidget* parent = nullptr);

    QTreeView* tree() const { return tree_; }
    SidebarModel* rows() const { return rows_; }
    QLineEdit* searchField() const { return search_; }
    QToolButton* clearButton() const { return clear_; }
    QToolButton* newProjectButton() const { return newProject_; }
    QToolButton* refreshButton() const { return refresh_; }
    // While the library refreshes, the button shows a turning progress ring.
    bool refreshSpinning() const;
    QToolButton* warningsButton() const { return warnings_; }
    const std::set<QString>& collapsed() const { return collapsed_; }

    // The row's context menu; none for rows without one. The caller owns it.
    QMenu* contextMenu(const QModelIndex& index);
    // The menu's "Move To" and "Move … to Recently Deleted" act as the Part's rows do.
    void focusSearch();

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class RowPainter;

    void showSelection();
    void chose(const QModelIndex& index);
    void applyExpansion();
    void refreshBars();
    void moveToRecentlyDeleted(PackageRef ref);
    void moveSong(const UUID& songID, const UUID& projectID, std::optional<UUID> albumID);
    void showWarnings();

    LibraryModels& models_;

    AppModel& model_;
    SidebarModel* rows_;
    QTreeView* tree_;
    QLineEdit* search_;
    QToolButton* clear_;
    QToolButton* newProject_;
    QToolButton* refresh_;
    QVariantAnimation* spinner_;
    QToolButton* warnings_;
    std::set<QString> collapsed_;
    bool applying_ = false;
    // Whether the search index was asked for since the library was opened.
    bool searchWarmed_ = false;
};

}  // namespace cadrillo
