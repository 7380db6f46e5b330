#pragma once

// The page of one set list: its title, date and place, a count line, the actions (gig
// mode, adding songs and breaks, the stage printout, lyric sheets, moving the list to
// Recently Deleted) and the entries in playing order. The page edits a draft that saves
// itself (SetListDraft).

#include <QByteArray>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <optional>
#include <string>

#include "app/kit/DetailView.h"
#include "app/kit/PageHistory.h"
#include "app/pages/SetListEdits.h"
#include "core/library/SetListNode.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;

namespace cadrillo {

class AppModel;
class LibrarySetLists;
class LyricSheets;
class PageButton;
class SetListDraft;
struct SongMeta;

class SetListPage : public QWidget, public DetailView::Page, public PageHistory {
    Q_OBJECT

  public:
    // Developer switches: gig mode at once, and the printout written on every showing.
    static constexpr std::string_view debugGigModeKey = "debugGigMode";
    static constexpr std::string_view debugExportKey = "debugExportSetList";

    SetListPage(AppModel& model, LibrarySetLists& setLists, LyricSheets& lyricSheets,
                const SetListNode& node, QWidget* parent = nullptr);
    ~SetListPage() override;

    void itemChanged(const DetailView::Item& item) override;

    // "Em · 92 BPM": the song's key and tempo, the missing ones left out.
    static QString songDetail(const SongMeta& meta);
    // "3 songs · 1 not found in your library".
    QString countLine() const;
    // "Sat 8 Nov": the day of the time, where the computer is, as the date field's prompt.
    static QString datePrompt(std::chrono::system_clock::time_point now);

    const SetList& draft() const;
    SetListDraft& drafting() { return *draft_; }
    // Replaces the draft, as every edit of the page does.
    void changeDraft(SetList list);

    void addSong(const SongNode& song);
    void addBreak();
    void printList();
    void makeLyricSheets();
    void removeEntry(std::size_t index);
    void moveEntry(std::size_t from, std::size_t to);

    // The list's order as Edit › Undo and Redo reach it; its fields keep their own.
    std::optional<std::string> undoName() const override { return edits_.undoName(); }
    std::optional<std::string> redoName() const override { return edits_.redoName(); }
    void undo() override;
    void redo() override;
    void confirmDelete();
    // Lists the library's projects, albums and songs in the Add Song menu.
    void fillAddSongMenu();

    // Gig mode is shown from this song position while set.
    const std::optional<int>& gigFrom() const { return gigFrom_; }
    void setGigFrom(std::optional<int> from);
    // The PDF waiting for the file exporter.
    const std::optional<QByteArray>& printed() const { return printed_; }
    QFileDialog* exporter() const { return exporter_; }
    QMessageBox* confirmation() const { return confirmation_; }

    QLineEdit* titleField() const { return title_; }
    QLineEdit* dateField() const { return date_; }
    QLineEdit* placeField() const { return place_; }
    QWidget* actions() const;
    QListWidget* entryList() const { return list_; }
    QMenu* addSongMenu() const { return addSongMenu_; }
    // The song numbers shown beside the rows, 0 for rows without one.
    std::vector<int> shownNumbers() const;
    // The visible action buttons by title.
    PageButton* actionButton(const QString& title) const;
    // One row, or two.
    int actionRows() const;

  signals:
    void gigFromChanged();
    void printedChanged();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    class Actions;
    void rebuildRows();
    void refreshHeader();
    // `name` is the file name the save dialog suggests.
    void setPrinted(std::optional<QByteArray> pdf, const QString& name = {});
    QWidget* songRow(std::size_t index, const SetListSong& entry, int number);
    QWidget* breakRow(std::size_t index, const std::string& text);

    LibrarySetLists& setLists_;
    LyricSheets& lyricSheets_;
    AppModel& model_;
    std::string name_;
    SetListDraft* draft_;
    std::optional<int> gigFrom_;
    std::optional<QByteArray> printed_;
    QPointer<QFileDialog> exporter_;
    QPointer<QMessageBox> confirmation_;
    QLineEdit* title_;
    QLineEdit* date_;
    QLineEdit* place_;
    QLabel* count_;
    Actions* actions_;
    QLabel* emptyHint_;
    QListWidget* list_;
    QMenu* addSongMenu_;
    bool rebuilding_ = false;
    SetListEdits edits_;
};

}  // namespace cadrillo
