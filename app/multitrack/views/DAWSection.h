#pragma once

// The song page's multitrack card: under the header the song page hands in, the session
// picker and, for the model's state, the unreadable-session warning, the open session's
// lanes or the empty state; the model's notice closes the column for 4 seconds. Each time
// the card comes on screen, and whenever the song folder changes while it shows, it makes
// a new model with a live engine; the one before is stopped and dropped, once a recording
// it made is filed. Hidden, it stops
// its model. After each refresh of the library it lists the sessions again. While a region
// of the open session is being edited, the region editor shows under the lanes.

#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/base/AppClock.h"
#include "app/kit/PageHistory.h"
#include "app/multitrack/views/DAWEditorFocus.h"
#include "core/model/UUID.h"

class QLabel;
class QPushButton;

namespace cadrillo {

struct LibraryModels;
class DAWModel;
class DAWClipOperations;
class DAWSessionPicker;
class DAWLanes;
class MetronomeModel;
class DAWRegionEditor;

class DAWSection : public QWidget, public PageHistory {
    Q_OBJECT

  public:
    // The empty state's message: the account library is kept on the service and on every
    // device signed in to it; a library of this computer only here.
    static constexpr const char* emptyText =
        "No sessions yet. Make one here or on cadrillo.app, and it shows up on every device.";
    static constexpr const char* emptyTextWithoutAccount = "No sessions yet. Make one here.";

    DAWSection(LibraryModels& models, std::filesystem::path song, std::optional<UUID> songID,
               QWidget* header, QWidget* parent = nullptr);
    ~DAWSection() override;

    // Another folder for the song (it was moved): a new model there while shown.
    void setSong(std::filesystem::path song, std::optional<UUID> songID);
    // The song's key, for the piano roll of a region opened from now on.
    void setSongKey(std::optional<std::string> key) { key_ = std::move(key); }

    DAWModel* model() const { return model_.get(); }
    DAWClipOperations* operations() const { return operations_.get(); }
    DAWSessionPicker* picker() const { return picker_; }
    DAWLanes* lanes() const { return lanes_; }
    QLabel* warning() const { return warning_; }
    QLabel* soundWarning() const { return soundWarning_; }
    QWidget* emptyState() const { return empty_; }
    QLabel* noticeLine() const { return notice_; }
    // The metronome whose count-in the transport uses; set before the area shows.
    void setMetronome(const MetronomeModel* metronome) { metronome_ = metronome; }
    // While a region of the open session is being edited.
    DAWRegionEditor* regionEditor() const { return regionEditor_; }

    // The open session's history, for the window's Edit menu.
    std::optional<std::string> undoName() const override;
    std::optional<std::string> redoName() const override;
    void undo() override;
    void redo() override;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    // The session as the Edit menu's editor sees it; none before the model is made.
    std::optional<DAWEditorFocus> editing() const;
    void makeModel();
    // Stops the model's recording, or makes the new model once the recording is filed.
    void finishRecordingFirst();
    void sync();
    void showNotice();
    void showRegionEditor(bool open);

    LibraryModels& models_;
    std::filesystem::path song_;
    std::optional<UUID> songID_;
    QWidget* body_ = nullptr;
    QLabel* loading_ = nullptr;
    DAWSessionPicker* picker_ = nullptr;
    QWidget* warningBox_ = nullptr;
    QLabel* warning_ = nullptr;
    QWidget* soundBox_ = nullptr;
    QLabel* soundWarning_ = nullptr;
    QWidget* empty_ = nullptr;
    QLabel* emptyMessage_ = nullptr;
    DAWLanes* lanes_ = nullptr;
    QLabel* notice_ = nullptr;
    const MetronomeModel* metronome_ = nullptr;
    std::unique_ptr<DAWModel> model_;
    std::unique_ptr<DAWClipOperations> operations_;
    std::optional<std::string> shownNotice_;
    std::shared_ptr<AppClock::Timer> noticeWait_;
    std::optional<std::string> key_;
    DAWRegionEditor* regionEditor_ = nullptr;
    // The song's folder changed while the model recorded.
    bool remakeWhenIdle_ = false;
};

}  // namespace cadrillo
