#pragma once

// The large view of the song player, over the whole library window while the player's
// full-player flag is on: the art on a blurred backdrop, title and context, the scrub bar
// with elapsed and remaining time, transport, volume, speed and key, the mixer that fits
// what plays and a switch row that opens the lyrics or the Up Next panel. Wide windows
// put an open panel beside the main column; narrow ones put it above the controls.

#include <QColor>
#include <QWidget>

#include <optional>

class QLabel;
class QSlider;
class QTimer;
class QVariantAnimation;

namespace cadrillo {

class AirPlayButton;
class MetronomeModel;
class NowPlayingModel;
class OneLineLabel;
class PlayerArtwork;
class ScrubBar;
class SpeedKeyControls;
class SymbolButton;
class AppModel;
class CoverArt;
class LibraryTexts;

class FullPlayer : public QWidget {
    Q_OBJECT

  public:
    enum class Panel { lyrics, queue };

    // The time labels and bar are drawn again this often while shown.
    static constexpr int timelineInterval = 250;  // milliseconds

    FullPlayer(NowPlayingModel& player, MetronomeModel& metronome, AppModel& model,
               LibraryTexts& texts, CoverArt& art, std::optional<Panel> panel = std::nullopt,
               QWidget* parent = nullptr);

    const std::optional<Panel>& panel() const { return panel_; }
    // Opens the panel, or closes it when it is the open one.
    void togglePanel(Panel panel);
    void closePanel();

    bool isWideLayout() const { return wide_; }
    // The main column's width in the wide layout, and the large art's side.
    double mainColumnWidth() const { return columnWidth_; }
    double artSide() const { return artSide_; }

    // The position being dragged; none while no drag runs.
    const std::optional<double>& scrubbing() const { return scrubbing_; }
    // The elapsed and remaining time as shown, and the bar's position, from the engine.
    void refreshTimeline();

    SymbolButton* closeButton() const { return close_; }
    ScrubBar* scrubBar() const { return scrub_; }
    QLabel* elapsedLabel() const { return elapsed_; }
    QLabel* remainingLabel() const { return remaining_; }
    SymbolButton* previousButton() const { return previous_; }
    SymbolButton* playPauseButton() const { return playPause_; }
    SymbolButton* nextButton() const { return next_; }
    QSlider* volumeSlider() const { return volume_; }
    SpeedKeyControls* speedKeyControls() const { return speedKey_; }
    // The mixer shown now, none when none applies.
    QWidget* mixer() const { return mixer_; }
    SymbolButton* lyricsButton() const { return lyricsButton_; }
    SymbolButton* upNextButton() const { return upNextButton_; }
    AirPlayButton* routeButton() const { return route_; }
    // The open panel's view.
    QWidget* panelView() const { return panelView_; }
    PlayerArtwork* artwork() const { return artwork_; }
    PlayerArtwork* smallArtwork() const { return smallArtwork_; }
    OneLineLabel* titleLabel() const { return title_; }
    OneLineLabel* contextLabel() const { return context_; }
    QWidget* controls() const { return controls_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* makeControls();
    void refresh();
    void rebuildMixer();
    void rebuildPanel();
    void relayout();
    void scrubChanged(double fraction);
    void scrubEnded(double fraction);
    double timelineDuration() const;

    NowPlayingModel& player_;
    MetronomeModel& metronome_;
    AppModel& model_;
    LibraryTexts& texts_;
    CoverArt& art_;
    const QColor ink_ = Qt::white;
    std::optional<Panel> panel_;
    std::optional<double> scrubbing_;
    bool wide_ = false;
    double columnWidth_ = 0;
    double artSide_ = 0;
    // 0 with no panel, 1 with the panel in place; springs between in 0.35 s.
    double panelProgress_ = 0;
    QVariantAnimation* panelSpring_;
    QTimer* timeline_;

    SymbolButton* close_;
    PlayerArtwork* artwork_;
    QWidget* titleBlock_;
    OneLineLabel* title_;
    OneLineLabel* context_;
    QWidget* panelHeader_;
    PlayerArtwork* smallArtwork_;
    QWidget* smallTitleBlock_;
    OneLineLabel* smallTitle_;
    OneLineLabel* smallContext_;
    QWidget* controls_ = nullptr;
    ScrubBar* scrub_ = nullptr;
    QLabel* elapsed_ = nullptr;
    QLabel* remaining_ = nullptr;
    SymbolButton* previous_ = nullptr;
    SymbolButton* playPause_ = nullptr;
    SymbolButton* next_ = nullptr;
    QSlider* volume_ = nullptr;
    SpeedKeyControls* speedKey_ = nullptr;
    QWidget* mixerSlot_ = nullptr;
    QWidget* mixer_ = nullptr;
    SymbolButton* lyricsButton_ = nullptr;
    SymbolButton* upNextButton_ = nullptr;
    AirPlayButton* route_ = nullptr;
    QWidget* panelView_ = nullptr;
};

}  // namespace cadrillo
