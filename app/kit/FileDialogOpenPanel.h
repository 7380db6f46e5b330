#pragma once

// The open panel as a Qt file dialog: Qt's own dialog, not the desktop's, because only
// it can be taught to take folders and files in one choice (package folders are chosen
// as items, not entered).

#include <QFileDialog>

#include "app/base/OpenPanel.h"

namespace cadrillo {

// A file dialog in which the chosen items may be folders as well as files.
class ItemFileDialog : public QFileDialog {
    Q_OBJECT

  public:
    explicit ItemFileDialog(const OpenPanel::Request& request, QWidget* parent = nullptr);

  protected:
    // A folder among the chosen items is taken as it is instead of being opened.
    void accept() override;

  private:
    bool canChooseFolders_;
};

class FileDialogOpenPanel : public OpenPanel {
  public:
    explicit FileDialogOpenPanel(QWidget* parent = nullptr) : parent_(parent) {}
    std::vector<std::filesystem::path> run(const Request& request) override;

  private:
    QWidget* parent_;
};

}  // namespace cadrillo
