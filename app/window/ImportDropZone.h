#pragma once

// The place through which packages (.cwpr, .cwal, .cwso folders) and backup zips come
// into the open library: dropped on it, or chosen in the picker a click opens. It hands
// every local file it gets to LibraryImports::importFiles; a remote URL is refused and never
// fetched.

#include <QAbstractButton>
#include <QFileDialog>
#include <QPointer>
#include <QUrl>

#include <filesystem>
#include <vector>

class QLabel;
class QMimeData;

namespace cadrillo {

class LibraryImports;

class ImportDropZone : public QAbstractButton {
    Q_OBJECT

  public:
    static constexpr double cornerRadius = 14;
    static constexpr double borderWidth = 1.5;

    explicit ImportDropZone(LibraryImports& imports, QWidget* parent = nullptr);

    bool isTargeted() const { return targeted_; }
    // The picker while the model wants it shown.
    QFileDialog* picker() const { return picker_; }

    // The local files among the dragged URLs, in their order; none when any is remote.
    static std::vector<std::filesystem::path> localFiles(const QList<QUrl>& urls);
    // Hands the files to the model; false when there were none.
    bool take(const QMimeData& data);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void setTargeted(bool targeted);
    void presentPicker();

    LibraryImports& imports_;
    bool targeted_ = false;
    QPointer<QFileDialog> picker_;
    QLabel* symbol_;
    QLabel* title_;
    QLabel* subtitle_;
};

}  // namespace cadrillo
