#pragma once

// The library window's content: the start-up view while the library opens at launch,
// the onboarding screen when no library is chosen, the plain ground when the launch cap
// passed before the open ended, and otherwise the sidebar beside the detail pane. It
// sets the page accent and the page tone from the selection's cover art, runs the watch
// of the library folder, refreshes when the application becomes active again, asks where
// an exported package goes and shows the models' error texts one alert at a time, in a box
// that is not modal (a take or a play can be stopped while it is up). Parts a
// drop or a note job made open their song's row, with a message saying how many.

#include <QColor>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStackedWidget>
#include <QVariantAnimation>

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

#include "app/kit/ViewEnvironment.h"
#include "app/metronome/views/MetronomePanelLayer.h"
#include "app/player/views/FullPlayer.h"
#include "core/model/UUID.h"
#include "core/theory/RGBColor.h"

class QSplitter;

namespace cadrillo {

class DetailView;
class PackageExporter;
class MiniPlayer;
class MetronomeCircle;
class OnboardingView;
class SidebarView;
class WindowNotice;

class LibraryRootView : public QStackedWidget {
    Q_OBJECT

  public:
    enum class Content { startup, ground, onboarding, split };

    // Makes the library window the content of every main window from now on, with its
    // search results, drop zone, legal texts and loading marks.
    static void install();

    // "startup", "ground", "onboarding" or "library" for a window content that is a
    // root view; "other" for any other.
    static const char* contentName(const QWidget* content);

    explicit LibraryRootView(const ViewEnvironment& environment, QWidget* parent = nullptr);
    ~LibraryRootView() override;

    Content content() const { return content_; }
    SidebarView* sidebar() const { return sidebar_; }
    DetailView* detail() const { return detail_; }
    OnboardingView* onboarding() const { return onboarding_; }
    QSplitter* splitter() const { return splitter_; }
    // The song player's bar under the detail pane, with the library open.
    MiniPlayer* miniPlayer() const { return miniPlayer_; }
    // The full player over the whole window while it is shown.
    FullPlayer* fullPlayer() const { return fullPlayer_; }
    // At the top right of the library, the tuner's button (when the tuner's views gave
    // one) and the metronome circle; over the whole content, their panels' layers.
    MetronomeCircle* metronomeCircle() const { return circle_; }
    QWidget* tunerButton() const { return tunerButton_; }
    MetronomePanelLayer* metronomeLayer() const { return metronomeLayer_; }
    // The alert shown now; none while no model has an error text.
    QMessageBox* alert() const { return alert_; }
    PackageExporter* packageExporter() const { return packageExporter_; }
    // The short message over the detail pane (how many parts a drop or a note job made).
    WindowNotice* notice() const { return notice_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    struct ErrorSource {
        QString title;
        std::function<std::optional<QString>()> text;
        std::function<void()> clear;
        // The heading for a text, when it depends on it; `title` otherwise.
        std::function<QString(const QString&)> titleFor;
        // A button beside OK for what the text tells of, and what it does (it clears the
        // text itself); none where the model has nothing to offer.
        std::function<std::optional<QString>()> action;
        std::function<void()> act;
    };

    void decide();
    void showContent(Content content);
    void followSelection();
    void restartWatch();
    void presentAlert();
    // Files what an interrupted recording left, once the window has a library to file into.
    void recoverRecordings();
    // A model's error text as an alert; a model the window was not given has none.
    template <typename Model>
    void addAlert(const QString& title, Model* model,
                  std::function<QString(const QString&)> titleFor = {});
    // Shows or hides the full player as the song player asks, moving it in from the
    // bottom edge with a fade.
    void followFullPlayer();
    // Moves the full player to or from its place, from a share of the way shown.
    void slideFullPlayer(FullPlayer* full, double from, bool entering);
    // The window as it looks without the full player.
    QPixmap backdrop();
    // New parts of a song: its row opens to show them, and the window says how many.
    void showPartsMade(const UUID& songID, int count);

    ViewEnvironment environment_;
    Content content_ = Content::ground;
    bool decided_ = false;
    QWidget* current_ = nullptr;
    SidebarView* sidebar_ = nullptr;
    DetailView* detail_ = nullptr;
    OnboardingView* onboarding_ = nullptr;
    QSplitter* splitter_ = nullptr;
    MiniPlayer* miniPlayer_ = nullptr;
    QPointer<FullPlayer> fullPlayer_;
    QPointer<QWidget> fullPlayerVeil_;
    QPointer<QVariantAnimation> fullPlayerSlide_;
    MetronomeCircle* circle_ = nullptr;
    QWidget* tunerButton_ = nullptr;
    QWidget* toolbar_ = nullptr;
    QPointer<MetronomePanelLayer> metronomeLayer_;
    QPointer<QWidget> tunerLayer_;
    std::vector<ErrorSource> errors_;
    QPointer<QMessageBox> alert_;
    std::optional<std::size_t> alertSource_;
    PackageExporter* packageExporter_ = nullptr;
    WindowNotice* notice_ = nullptr;
    std::optional<std::filesystem::path> watchedRoot_;
    std::stop_source watch_;
    // The page ground the window was last asked to paint.
    std::optional<RGBColor> paintedGround_;
};

}  // namespace cadrillo
