#pragma once

// The library window's sidebar: the brand mark and the search field above one tree of
// rows (Inbox, set lists, projects with albums, songs and their parts, My Library,
// Recently Deleted), and a bar with New Project, Refresh and the library notes below.
// Choosing a row sets the model's selection; a selected part without a row of its own
// highlights its song. The groups the user closed stay closed, and the songs opened to
// show their parts stay open, while the sidebar lives.

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWidget>

#include <set>

#include "app/library/PackageRef.h"
#include "app/window/SidebarModel.h"

class QVariantAnimation;
class QMenu;
class QToolButton;

namespace cadrillo {

class AppModel;
class PartsModel;
struct LibraryModels;

class SidebarView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int minimumWidth = 220;
    static constexpr int idealWidth = 260;
    static constexpr int rowHeight = 28;
    static constexpr int warningsWidth = 340;

    // Without the parts model, part rows have no menu.
    explicit SidebarView(LibraryModels& models, PartsModel* parts = nullptr,
                         QWidget* parent = nullptr);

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
    // The song rows opened to show their parts, by expansion key.
    const std::set<QString>& openedSongs() const { return openedSongs_; }
    // Opens the song's row to show its parts, now or once it holds them.
    void openSong(const UUID& songID);
    // The part row menu's name field and question, while they are open.
    QDialog* renameDialog() const { return renameDialog_; }
    QLineEdit* renameField() const { return renameField_; }
    QMessageBox* deleteQuestion() const { return deleteQuestion_; }

    // The row's context menu; none for rows without one. The caller owns it. Moves and
    // moves to Recently Deleted act at once; deleting a part asks first, as its page does.
    QMenu* contextMenu(const QModelIndex& index);
    void focusSearch();

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class RowPainter;

    QWidget* buildHeader();
    void setUpTree();
    QWidget* buildBar();
    void connectControls();
    void followLibrary();
    void followColors();
    void showSelection();
    void chose(const QModelIndex& index);
    void applyExpansion();
    void refreshBars();
    void moveToRecentlyDeleted(PackageRef ref);
    void moveSong(const UUID& songID, const UUID& projectID, std::optional<UUID> albumID);
    void showWarnings();
    // What the part page offers: a new name for the part, and deleting it once confirmed.
    void askRenamePart(const UUID& songID, const UUID& partID);
    void askDeletePart(const UUID& songID, const UUID& partID);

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
    PartsModel* parts_;
    std::set<QString> collapsed_;
    std::set<QString> openedSongs_;
    QPointer<QDialog> renameDialog_;
    QPointer<QLineEdit> renameField_;
    QPointer<QMessageBox> deleteQuestion_;
    bool applying_ = false;
    // Whether the search index was asked for since the library was opened.
    bool searchWarmed_ = false;
};

}  // namespace cadrillo
