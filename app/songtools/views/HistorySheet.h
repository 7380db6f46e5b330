#pragma once

// The saved versions of one text file: a list, newest first, a read-only preview of the
// chosen one and "Restore This Version", which saves the version's text as the file's
// through the controller (so the current text is kept in the history too) and closes
// the sheet. The list is read each time the sheet is shown and then left alone.

#include <QDialog>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "app/library/PackageRef.h"
#include "core/library/HistoryVersion.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace cadrillo {

class LibraryTexts;

class HistorySheet : public QDialog {
    Q_OBJECT

  public:
    static constexpr int width = 760;
    static constexpr int height = 480;
    static constexpr int listWidth = 280;
    static constexpr const char* emptyText =
        "No earlier versions yet. A version is kept every few minutes while you edit.";

    HistorySheet(LibraryTexts& texts, PackageRef owner, std::string file, const QString& title,
                 QWidget* parent = nullptr);

    const std::vector<HistoryVersion>& versions() const { return versions_; }
    const std::optional<HistoryVersion>& selected() const { return selected_; }
    void select(std::optional<HistoryVersion> version);
    void restore();

    // The version's time as a row shows it.
    static QString savedAtText(Date savedAt);

    QListWidget* list() const { return list_; }
    QPlainTextEdit* preview() const { return preview_; }
    QPushButton* restoreButton() const { return restore_; }
    QPushButton* doneButton() const { return done_; }
    QLabel* emptyLabel() const { return empty_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void loadVersions();
    QWidget* makeRow(const HistoryVersion& version);

    LibraryTexts& texts_;
    PackageRef owner_;
    std::string file_;
    std::vector<HistoryVersion> versions_;
    std::optional<HistoryVersion> selected_;
    QPushButton* done_;
    QStackedWidget* pages_;
    QLabel* empty_;
    QListWidget* list_;
    QStackedWidget* detail_;
    QPlainTextEdit* preview_;
    QPushButton* restore_;
};

}  // namespace cadrillo
