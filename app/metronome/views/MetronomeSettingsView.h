#pragma once

// The metronome's settings besides the tempo: time signature, subdivision, the accent of
// each beat, count-in, sound, volume and flash only. Every control writes one field of
// the metronome's settings, which clamp, reach the click and are saved.

#include <QAbstractButton>
#include <QWidget>

#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QSlider;

namespace cadrillo {

class MetronomeModel;
class Stepper;

class MetronomeSettingsView : public QWidget {
    Q_OBJECT

  public:
    // A beat of the accents row: a dot sized and filled by its accent, over its number.
    class BeatButton : public QAbstractButton {
      public:
        BeatButton(MetronomeModel& metronome, int beat, QWidget* parent);
        QSize sizeHint() const override { return {18, 34}; }
        // The dot's diameter in points.
        double dotSize() const;
        // Reads the beat's accent again.
        void refresh();

      protected:
        void paintEvent(QPaintEvent* event) override;

      private:
        MetronomeModel& metronome_;
        int beat_;
    };

    explicit MetronomeSettingsView(MetronomeModel& metronome, QWidget* parent = nullptr);

    Stepper* beatsStepper() const { return beats_; }
    QComboBox* unitPicker() const { return unit_; }
    QAbstractButton* subdivisionButton(int index) const;
    const std::vector<BeatButton*>& beatButtons() const { return beatButtons_; }
    QComboBox* countInPicker() const { return countIn_; }
    QComboBox* soundPicker() const { return sound_; }
    QSlider* volumeSlider() const { return volume_; }
    QCheckBox* flashOnly() const { return flashOnly_; }

  private:
    void refresh();

    MetronomeModel& metronome_;
    Stepper* beats_;
    QComboBox* unit_;
    QButtonGroup* subdivision_;
    QHBoxLayout* accentsRow_;
    std::vector<BeatButton*> beatButtons_;
    QComboBox* countIn_;
    QComboBox* sound_;
    QSlider* volume_;
    QCheckBox* flashOnly_;
};

}  // namespace cadrillo
