#pragma once

// The first-run screen: where the library folder lives. The default folder
// ("Cadrillwork" in the music folder), or any folder chosen in the picker; the chosen
// folder opens as the library and is remembered for the next start.

#include <QFileDialog>
#include <QPointer>
#include <QWidget>

#include "platform/location/LibraryLocation.h"

class QAbstractButton;

class QLabel;

namespace cadrillo {

class AppModel;
class LibraryOpening;

class OnboardingView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int spacing = 22;
    static constexpr int padding = 48;
    static constexpr int textWidth = 440;
    static constexpr double titleSize = 72;
    static constexpr double smallestTitleScale = 0.4;

    explicit OnboardingView(
        LibraryOpening& opening,
        LibraryLocation::Environment environment = LibraryLocation::processEnvironment(),
        QWidget* parent = nullptr);

    QLabel* title() const { return title_; }
    // "Use Music › Cadrillwork", or "Choose Your Cadrillwork Folder" when sandboxed;
    // none without a music folder.
    QAbstractButton* mainButton() const { return mainButton_; }
    QAbstractButton* otherFolderButton() const { return otherFolder_; }
    QLabel* hint() const { return hint_; }
    bool isChoosingFolder() const { return picker_ != nullptr; }
    QFileDialog* picker() const { return picker_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void chooseFolder();
    void fitTitle();

    LibraryOpening& opening_;
    AppModel& model_;
    QLabel* title_;
    QLabel* intro_;
    QAbstractButton* mainButton_ = nullptr;
    QAbstractButton* otherFolder_ = nullptr;
    QLabel* hint_ = nullptr;
    QPointer<QFileDialog> picker_;
};

}  // namespace cadrillo
