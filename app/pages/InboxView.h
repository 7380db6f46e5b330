#pragma once

// The Inbox page: recordings waiting in the library's "Inbox" folder, newest first. Each
// can be heard on its own, filed into a song as a new take, or moved to Recently Deleted
// after asking. A recording or the song player starting stops what is heard here.

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "core/library/InboxItem.h"
#include "core/model/UUID.h"

class QMenu;
class QToolButton;
class QVBoxLayout;

namespace cadrillo {

class AppModel;
class IdeaRecordButton;
class InboxPreview;
struct LibraryModels;
class NowPlayingModel;
class TakesModel;

class InboxView : public QWidget {
    Q_OBJECT

  public:
    // The row shown under the heading while an idea records; the takes card's recording
    // row fills it. Nothing is shown while it is unset.
    static std::function<QWidget*(TakesModel&)>& recordingRow();

    InboxView(LibraryModels& models, TakesModel& takes, NowPlayingModel& nowPlaying,
              QWidget* parent = nullptr);
    ~InboxView() override;

    InboxPreview& preview() const { return *preview_; }
    IdeaRecordButton* ideaButton() const { return ideaButton_; }
    const std::vector<InboxItem>& items() const { return items_; }
    // The play button, song menu and delete button of the item's row.
    QToolButton* playButton(const InboxItem& item) const;
    QMenu* songMenu(const InboxItem& item) const;
    QToolButton* deleteButton(const InboxItem& item) const;
    QWidget* recordingSlot() const { return recordingSlot_; }

    void togglePreview(const InboxItem& item);
    void fileInto(const InboxItem& item, const UUID& songID);
    // Asks before moving the item to Recently Deleted.
    void confirmDelete(const InboxItem& item);
    QMessageBox* confirmation() const { return confirmation_; }
    const std::optional<InboxItem>& confirming() const { return confirming_; }

    // "yesterday · 1.5 MB", or "… · not downloaded" for a file kept elsewhere.
    static QString detailLine(const InboxItem& item, Date now);
    // Decimal units as a file manager writes them: "Zero KB", "1 byte", "12 KB", "1.5 MB".
    static QString byteCount(std::int64_t bytes);

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    std::optional<std::filesystem::path> urlOf(const InboxItem& item) const;
    void stopIfPlaying(const InboxItem& item);
    void snapshotChanged();
    void rebuild();
    void followRecording();
    void fillSongMenu(QMenu* menu, const InboxItem& item);

    LibraryModels& models_;
    AppModel& model_;
    TakesModel& takes_;
    NowPlayingModel& nowPlaying_;
    InboxPreview* preview_;
    IdeaRecordButton* ideaButton_ = nullptr;
    std::vector<InboxItem> items_;
    std::optional<InboxItem> confirming_;
    QPointer<QMessageBox> confirmation_;
    bool recordingStarted_ = false;
    QVBoxLayout* rows_;
    QWidget* recordingSlot_ = nullptr;
    QVBoxLayout* recordingLayout_ = nullptr;
};

}  // namespace cadrillo
