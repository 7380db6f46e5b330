#pragma once

// The sheet that exports songs' takes as audio files: its options (format, the layers
// switch), the progress of a running export, then the written files with Done, Save…
// and Share…. Opened by the play-all buttons' export and by a take row's "Export…".

#include <QDialog>

#include <filesystem>
#include <functional>
#include <optional>

#include "app/export/views/TakeExport.h"

class QAbstractButton;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace cadrillo {

class ShareButton;
class ToggleSwitch;
struct LibraryModels;

class ExportSheet : public QDialog {
    Q_OBJECT

  public:
    // Where "Save…" moves the files; none when the user cancels.
    using FolderChooser = std::function<std::optional<std::filesystem::path>(QWidget* parent)>;

    ExportSheet(const ExportRequest& request, AppModel& model, QWidget* parent = nullptr);
    // The sheet for a request, as the play-all buttons and a take row open it.
    static QWidget* make(const ExportRequest& request, LibraryModels& models, QWidget* parent);
    // The request of a take row's "Export…": that one take, named after it, unnumbered.
    static ExportRequest takeRequest(const SongNode& song, const Take& take);

    TakeExport& exportModel() const { return *export_; }
    void setFolderChooser(FolderChooser chooser) { chooseFolder_ = std::move(chooser); }

    QRadioButton* formatChoice(AudioExporter::Format format) const;
    QLabel* wavNote() const { return wavNote_; }
    ToggleSwitch* layersSwitch() const { return layers_; }
    QLabel* progressLabel() const { return progressText_; }
    QPushButton* exportButton() const { return exportButton_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* errorLabel() const { return error_; }
    QWidget* fileList() const { return fileList_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* doneButton() const { return done_; }
    ShareButton* shareButton() const { return share_; }

    // "Save…": the files moved into a chosen folder, then the sheet closes; a cancelled
    // choice keeps it as it is, a failed move shows why.
    void saveFiles();

  private:
    void refresh();

    TakeExport* export_;
    FolderChooser chooseFolder_;
    QWidget* options_;
    QRadioButton* m4a_;
    QRadioButton* wav_;
    QLabel* wavNote_;
    QWidget* layersRow_;
    ToggleSwitch* layers_;
    QWidget* progressRow_;
    QLabel* progressText_;
    QPushButton* cancel_;
    QPushButton* exportButton_;
    QWidget* fileList_;
    QVBoxLayout* fileRows_;
    QPushButton* done_;
    QPushButton* save_;
    ShareButton* share_;
    QLabel* error_;
};

}  // namespace cadrillo
