#pragma once

// The page of one song: its header and its sections as cards, in the order of the
// record's section order, as one column (with a side rail for the checklist and chord
// shapes when the page is wide) or as a corkboard. Each card carries a menu that moves,
// hides or deletes its section; hidden and new sections are added from the page. Audio
// files dropped on the page become takes, MIDI files parts. The page keeps no copy of
// the record: every change reads "song.json", changes it, writes it and reloads.

#include <QList>
#include <QUrl>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/shell/DetailView.h"
#include "app/shell/ViewEnvironment.h"
#include "core/library/SongNode.h"
#include "core/model/SongMeta.h"

class QDialog;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QScrollArea;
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
    static constexpr double wideFrom = 1150;
    static constexpr std::string_view dropHintText = "Drop audio to add takes, MIDI to add parts";
    static constexpr std::string_view midiMessageEnding = " The notes stay in time either way.";

    // Makes the detail pane show this page for a selected song.
    static void registerPage();

    SongView(const ViewEnvironment& environment, const SongNode& song, QWidget* parent = nullptr);
    ~SongView() override;

    void itemChanged(const DetailView::Item& item) override;

    void changeSong(const std::function<void(SongMeta&)>& change);
    void moveSection(const std::string& sectionID, int offset);

    // The text cards scroll within a corkboard card by themselves.
    static bool cardScrollsItself(const SongMeta& song, const std::string& sectionID);
    static bool isWide(double width) { return width >= wideFrom; }

    // Takes the local files among the URLs: MIDI files become parts, audio files takes.
    // False when there was neither.
    bool handleDrop(const QList<QUrl>& urls);

    const SongNode& song() const { return song_; }
    bool corkboardOn() const;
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

    // The "New Section" alert; "Add" submits the name.
    void setAddingCustomSection(bool adding);
    void submitCustomSection(const QString& name);
    // The delete confirmation of a custom section.
    void setDeletingSection(std::optional<std::string> sectionID);
    void confirmDeleteSection();
    void toggleCorkboard();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    class DropHint;

    std::optional<std::filesystem::path> artURL() const;
    QWidget* makeCard(const std::string& sectionID, bool onCorkboard);
    QToolButton* makeSectionMenu(const std::string& sectionID);
    QWidget* makeAddSectionBlock();
    void buildLayout();
    void layoutColumn();
    void rebuildToolbar();
    void rebuildAddSectionBlock();
    void applyAccent();
    void showMIDIQuestion();
    void setDropTargeted(bool targeted);
    void clearContent();

    ViewEnvironment environment_;
    LibraryModels& models_;
    AppModel& model_;
    SongNode song_;
    double width_ = 0;
    bool builtCorkboard_ = false;
    bool destroying_ = false;
    std::optional<std::string> deletingSection_;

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
    std::map<std::string, QToolButton*> menus_;
    std::map<std::string, QPushButton*> addButtons_;
    QWidget* dropHint_;
    QMessageBox* midiAlert_ = nullptr;
    QDialog* newSectionDialog_ = nullptr;
    QMessageBox* deleteConfirmation_ = nullptr;
};

}  // namespace cadrillo
