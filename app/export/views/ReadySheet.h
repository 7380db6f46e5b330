#pragma once

// The small sheet that hands a lyric sheet PDF over: its name, then Done, Save… (moves it
// to a place the user picks, never over another file) and Share….

#include <QDialog>

#include <filesystem>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace cadrillo {

class AppModel;
class ShareButton;

class ReadySheet : public QDialog {
    Q_OBJECT

  public:
    // Where "Save…" moves the file; none when the user cancels.
    using SaveChooser = std::function<std::optional<std::filesystem::path>(
        QWidget* parent, const std::filesystem::path& suggested)>;

    ReadySheet(std::filesystem::path file, AppModel& model, QWidget* parent = nullptr);

    const std::filesystem::path& file() const { return file_; }
    void setSaveChooser(SaveChooser chooser) { chooseSave_ = std::move(chooser); }
    QLabel* nameLabel() const { return name_; }
    QPushButton* doneButton() const { return done_; }
    QPushButton* saveButton() const { return save_; }
    ShareButton* shareButton() const { return share_; }

    // Moves the PDF to the chosen place and closes; a cancelled choice keeps the sheet
    // silently, a failed move reports why and keeps it.
    void save();

  private:
    std::filesystem::path file_;
    AppModel& model_;
    SaveChooser chooseSave_;
    QLabel* name_;
    QPushButton* done_;
    QPushButton* save_;
    ShareButton* share_;
};

}  // namespace cadrillo
