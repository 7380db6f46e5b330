#pragma once

// The page of one song: its header and its sections as cards, in the order of the
// record's section order, as one column (with a side rail for the checklist and chord
// shapes when the page is wide) or as a corkboard. Each card carries a menu that moves,
// hides or deletes its section; hidden and new sections are added from the page. Audio
// files dropped on the page become takes, MIDI files parts. What shows and what an
// action does is the page model's to say; the page builds its widgets from it.

#include <QList>
#include <QUrl>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/kit/DetailView.h"
#include "app/kit/ViewEnvironment.h"
#include "app/song/SongDrops.h"
#include "app/song/SongPageModel.h"
#include "core/library/SongNode.h"

class QDialog;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace cadrillo {

class AppModel;
struct LibraryModels;
class CorkboardView;
class PageColumns;
class SongHeader;

class SongView : public QWidget, public DetailView::Page {
    Q_OBJECT

  public:
    static constexpr double wideFrom = SongPageModel::wideFrom;
    static constexpr std::string_view dropHintText = SongDrops::dropHintText;
    static constexpr std::string_view midiMessageEnding = SongDrops::midiMessageEnding;

    // Makes the detail pane show this page for a selected song.
    static void registerPage();

    SongView(const ViewEnvironment& environment, const SongNode& song, QWidget* parent = nullptr);
    ~SongView() override;

    void itemChanged(const DetailView::Item& item) override;

    SongPageModel& pageModel() const { return *page_; }
    void moveSection(const std::string& sectionID, int offset) {
        page_->moveSection(sectionID, offset);
    }

    static bool cardScrollsItself(const SongMeta& song, const std::string& sectionID) {
        return SongPageModel::cardScrollsItself(song, sectionID);
    }
    static bool isWide(double width) { return SongPageModel::isWide(width); }

    bool handleDrop(const QList<QUrl>& urls) { return drops_->handleDrop(urls); }

    const SongNode& song() const { return page_->song(); }
    bool corkboardOn() const { return page_->corkboardOn(); }
    // The card of a shown section on the column or the corkboard, or none.
    QWidget* card(const std::string& sectionID) const;
    // The menu button of a section's card.
    QToolButton* sectionMenu(const std::string& sectionID) const;
    SongHeader* header() const { return header_; }
    CorkboardView* corkboard() const { return corkboard_; }
    QScrollArea* column() const { return column_; }
    // The "Add a section" buttons, by section id ("" for "Custom…").
    std::map<std::string, QPushButton*> addSectionButtons() const;
    QWidget* dropHint() const { return dropHint_; }
    QMessageBox* midiAlert() const { return midiAlert_; }
    QDialog* newSectionDialog() const { return newSectionDialog_; }
    QMessageBox* deleteConfirmation() const { return deleteConfirmation_; }
    QWidget* toolbar() const { return toolbar_; }
    bool railShown() const;
    // Every card is built and shows what it read (a text or checklist card its file, a
    // history button its versions, the header's tuning chip its document, the Takes card
    // its rows): the page opens with its header and the frames of its cards, builds a card
    // a turn of the event loop (the Takes card's rows a few a turn), and fills in as the
    // reads come back from the pool.
    bool isFilled() const;

    // The "New Section" alert; "Add" submits the name.
    void setAddingCustomSection(bool adding) { page_->prompts().setAddingCustomSection(adding); }
    void submitCustomSection(const QString& name) { page_->prompts().submitCustomSection(name); }
    // The delete confirmation of a custom section.
    void setDeletingSection(std::optional<std::string> sectionID) {
        page_->prompts().setDeletingSection(std::move(sectionID));
    }
    void confirmDeleteSection() { page_->prompts().confirmDeleteSection(); }
    void toggleCorkboard() { page_->tools().toggleCorkboard(); }

  signals:
    // The last card is built and the last read of the page's cards came back: it is filled.
    void filled();

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    class DropHint;

    // Around the column's header and cards.
    static constexpr int pageMargin = 32;

    void followSong();
    QWidget* makeCard(const std::string& sectionID, bool onCorkboard);
    QWidget* makeFrame(const std::string& sectionID) const;
    void continueBuilding();
    void buildNextCard();
    QToolButton* makeSectionMenu(const std::string& sectionID);
    QWidget* makeAddSectionBlock();
    void buildLayout();
    void followHeaderReads();
    double expectedHeaderWidth() const;
    void layoutColumn();
    void rebuildToolbar();
    void applyAccent();
    void showMIDIQuestion();
    void showNewSectionDialog();
    void showDeleteConfirmation();
    void setDropTargeted(bool targeted);
    void clearContent();
    void cardRead();

    ViewEnvironment environment_;
    LibraryModels& models_;
    AppModel& model_;
    // The header, which holds it, goes in the destructor's body, before it.
    std::unique_ptr<SongPageModel> page_;
    std::unique_ptr<SongDrops> drops_;
    bool builtCorkboard_ = false;
    bool destroying_ = false;
    // The first build of the page is still making its cards, one a turn.
    bool building_ = true;
    // The page has been on screen once; its cards are built from then on.
    bool painted_ = false;

    QVBoxLayout* layout_;
    QWidget* toolbar_;
    QWidget* body_ = nullptr;
    QScrollArea* column_ = nullptr;
    QWidget* columnContent_ = nullptr;
    QVBoxLayout* stack_ = nullptr;
    PageColumns* columns_ = nullptr;
    std::string arrangement_;
    QWidget* addBlock_ = nullptr;
    QWidget* damaged_ = nullptr;
    SongHeader* header_ = nullptr;
    CorkboardView* corkboard_ = nullptr;
    std::map<std::string, QWidget*> cards_;
    // Where the cards not built yet will stand.
    std::map<std::string, QWidget*> frames_;
    std::map<std::string, QToolButton*> menus_;
    std::map<std::string, QPushButton*> addButtons_;
    QWidget* dropHint_;
    QMessageBox* midiAlert_ = nullptr;
    QDialog* newSectionDialog_ = nullptr;
    QMessageBox* deleteConfirmation_ = nullptr;
    QTimer* buildTimer_;
};

}  // namespace cadrillo
