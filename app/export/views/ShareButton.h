#pragma once

// "Share…" for files on the desktop: a menu that shows them in the file manager or puts
// them on the clipboard as a file list.

#include <QString>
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
    // For files kept only until their sheet closes: "Show in File Manager" says this (how
    // to keep them) over the window rather than opening the temporary folder they are in.
    void setKeptOnlyForNow(QString howToKeep) { howToKeep_ = std::move(howToKeep); }

    // The files as the clipboard gets them: URLs, and the paths as text.
    void copy() const;
    void showInFileManager() { showInFileManager(files_, this); }
    // Asks the desktop's file manager to show the files. Where no file manager answers
    // that call, their folder goes to xdg-open (without it, to the desktop's handler of
    // folders); where it doesn't open, a message over `from`'s window says where the files
    // are.
    static void showInFileManager(const std::vector<std::filesystem::path>& files, QWidget* from);

  private:
    void showOrTellHowToKeep();

    std::vector<std::filesystem::path> files_;
    QString howToKeep_;
};

}  // namespace cadrillo
