#pragma once

// The first row of the multitrack area: a menu button naming the open session that lists
// the song's sessions, makes a new one, and renames or deletes the open one after asking.

#include <QWidget>

class QDialog;
class QLineEdit;
class QMessageBox;
class QToolButton;

namespace cadrillo {

class DAWModel;

class DAWSessionPicker : public QWidget {
    Q_OBJECT

  public:
    explicit DAWSessionPicker(DAWModel& model, QWidget* parent = nullptr);

    QToolButton* button() const { return button_; }
    // The open questions; none while the picker is idle.
    QDialog* renameDialog() const { return rename_; }
    QLineEdit* nameField() const { return name_; }
    QMessageBox* deleteDialog() const { return delete_; }
    void sync();

  private:
    void fillMenu();
    void askRename(const std::string& folder, const std::string& name);
    void askDelete(const std::string& folder, const std::string& name);

    DAWModel& model_;
    QToolButton* button_;
    QDialog* rename_ = nullptr;
    QLineEdit* name_ = nullptr;
    QMessageBox* delete_ = nullptr;
};

}  // namespace cadrillo
