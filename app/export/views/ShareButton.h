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
    void showInFileManager() { showInFileManager(files_, this); }
    // Asks the desktop's file manager to show the files. Where no file manager answers
    // that call, their folder goes to xdg-open (without it, to the desktop's handler of
    // folders); where it doesn't open, a message over `from`'s window says where the files
    // are.
    static void showInFileManager(const std::vector<std::filesystem::path>& files, QWidget* from);

  private:
    std::vector<std::filesystem::path> files_;
};

}  // namespace cadrillo
