#pragma once

// The compact bar of the song player at the foot of the library window: the current
// song's art, title and context, play/pause and next. A click elsewhere on the bar opens
// the full player. Empty while nothing is queued and while the full player is open.

#include <QWidget>

namespace cadrillo {

class ArtThumb;
class NowPlayingModel;
class OneLineLabel;
class SymbolButton;
class AppModel;
class CoverArt;

class MiniPlayer : public QWidget {
    Q_OBJECT

  public:
    static constexpr double maxWidth = 560;
    static constexpr double cornerRadius = 16;

    MiniPlayer(NowPlayingModel& player, AppModel& model, CoverArt& art, QWidget* parent = nullptr);

    // A queue with a current item, and the full player closed.
    bool showsBar() const;
    QWidget* bar() const;
    ArtThumb* art() const { return art_; }
    OneLineLabel* titleLabel() const { return title_; }
    OneLineLabel* contextLabel() const { return context_; }
    SymbolButton* playPauseButton() const { return playPause_; }
    SymbolButton* nextButton() const { return next_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    class Bar;

    void refresh();
    void recolor();

    NowPlayingModel& player_;
    AppModel& model_;
    Bar* bar_;
    ArtThumb* art_;
    OneLineLabel* title_;
    OneLineLabel* context_;
    SymbolButton* playPause_;
    SymbolButton* next_;
};

}  // namespace cadrillo
