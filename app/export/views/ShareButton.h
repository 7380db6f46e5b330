#pragma once

// "Share…" for files on the desktop: a menu that shows them in the file manager or puts
// them on the clipboard as a file list.

#include <QToolButton>

#include <filesystem>
#include <vector>

namespace cadrillo {

class ShareButton : public QToolButton {
    Q_OBJECT

  public:
    explicit ShareButton(QWidget* parent = nullptr);
    void setFiles(std::vector<std::filesystem::path> files) { files_ = std::move(files); }
    const std::vector<std::filesystem::path>& files() const { return files_; }

    // The files as the clipboard gets them: URLs, and the paths as text.
    void copy() const;
    // Asks the desktop's file manager to show the files; false when none answers.
    bool showInFileManager() const;

  private:
    std::vector<std::filesystem::path> files_;
};

}  // namespace cadrillo
