#pragma once

// Stands in for the library window's content while the library opens at launch: hides
// its window, puts up the start-up panel and starts the opening; when start-up ends (or
// is capped) the panel goes and the hidden windows fade in.

#include <QPointer>
#include <QWidget>

#include "app/shell/StartupPanel.h"

namespace cadrillo {

class LibraryOpening;

class MacStartupView : public QWidget {
    Q_OBJECT

  public:
    explicit MacStartupView(LibraryOpening& opening, QWidget* parent = nullptr);
    // Going away ends the start-up as the condition's end does.
    ~MacStartupView() override;

    // (Starting before the library's outline is drawn, or held for the account) and not
    // capped.
    static bool startupCondition(const LibraryOpening& opening);

    // Remembers the window and makes it fully transparent.
    void hideWindow(QWidget* window);
    // Puts up the panel when there is none, then opens the starting folder.
    void showPanel();
    // Closes the panel and fades in the hidden windows.
    static void finishStartup(StartupPanel& holder, QWidget* window, const LibraryOpening& opening);

    const StartupPanel& holder() const { return holder_; }

  signals:
    // The start-up condition turned false.
    void finished();

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void conditionMayHaveChanged();

    LibraryOpening& opening_;
    StartupPanel holder_;
    QPointer<QWidget> window_;
    bool condition_;
    bool appeared_ = false;
};

}  // namespace cadrillo
