#pragma once

// What the detail pane shows when nothing is selected or the selected item is gone: a
// line that says what to do, above the import drop zone.

#include <QWidget>

#include <functional>

class QLabel;

namespace cadrillo {

class AppModel;
class LibraryImports;

class EmptyDetail : public QWidget {
    Q_OBJECT

  public:
    static constexpr int spacing = 28;
    static constexpr int padding = 40;
    static constexpr int dropZoneWidth = 420;
    static constexpr double textSize = 15;

    // Makes the drop zone that imports packages into the model's library.
    using DropZoneFactory = std::function<QWidget*(LibraryImports& imports, QWidget* parent)>;
    static void setDropZoneFactory(DropZoneFactory factory);

    explicit EmptyDetail(LibraryImports& imports, QWidget* parent = nullptr);

    QLabel* message() const { return message_; }
    // The drop zone; none until the library window provides one.
    QWidget* dropZone() const { return dropZone_; }

  private:
    QLabel* message_;
    QWidget* dropZone_ = nullptr;
};

}  // namespace cadrillo
