#pragma once

// The full player's speed and key chips, each a minus, a value over a caption and a plus
// on a capsule, and below them, while the speed or key differs from the recording's,
// "Revert to Original" and the button that sets the metronome to the reached tempo.

#include <QWidget>

#include "app/player/views/SpeedKeyTexts.h"

class QPushButton;

namespace cadrillo {

class MetronomeModel;
class NowPlayingModel;
class OneLineLabel;
class SymbolButton;

class SpeedKeyControls : public QWidget {
    Q_OBJECT

  public:
    // One chip: a stepper around a value and its caption.
    class Chip : public QWidget {
      public:
        Chip(const QString& slower, const QString& faster, QWidget* parent);
        SymbolButton* minus() const { return minus_; }
        SymbolButton* plus() const { return plus_; }
        OneLineLabel* value() const { return value_; }
        OneLineLabel* caption() const { return caption_; }
        bool isBright() const { return bright_; }
        void setBright(bool bright);

      protected:
        void paintEvent(QPaintEvent* event) override;

      private:
        SymbolButton* minus_;
        SymbolButton* plus_;
        OneLineLabel* value_;
        OneLineLabel* caption_;
        bool bright_ = false;
    };

    SpeedKeyControls(NowPlayingModel& player, MetronomeModel& metronome, QWidget* parent = nullptr);

    // What the player and the metronome say now.
    static SpeedKeyReading reading(const NowPlayingModel& player, const MetronomeModel& metronome);

    Chip* speedChip() const { return speed_; }
    Chip* keyChip() const { return key_; }
    QWidget* revertRow() const { return revertRow_; }
    QPushButton* revertButton() const { return revert_; }
    QPushButton* clickButton() const { return click_; }

    // The chips' steps: one beat a minute (one percent without a tempo), one half step.
    void stepSpeed(int step);
    void stepKey(int step);

  private:
    void refresh();

    NowPlayingModel& player_;
    MetronomeModel& metronome_;
    Chip* speed_;
    Chip* key_;
    QWidget* revertRow_;
    QPushButton* revert_;
    QPushButton* click_;
};

}  // namespace cadrillo
