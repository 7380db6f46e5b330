#pragma once

// The strip heading a lane row: the lane's kind and name, arm (audio lanes only), the EQ
// button with its popup, mute and solo, and under them the volume slider and the pan knob.
// It keeps no lane state of its own: a click or the end of a gesture is one `setLane` step
// of the model; while the volume or the pan moves, a draft shows and sounds through the
// model's mix preview. Arming only picks the lane the next recording goes into.

#include <QWidget>

#include <optional>

#include "core/multitrack/DAWLane.h"

class QAbstractButton;
class QLabel;
class QSlider;

namespace cadrillo {

class DAWModel;
class DAWPanKnob;
class DAWEQEditor;

class DAWLaneHeader : public QWidget {
    Q_OBJECT

  public:
    static constexpr double mutedOpacity = 0.6;
    // The volume slider's steps per decibel: fine enough to move continuously.
    static constexpr int volumeSteps = 100;

    DAWLaneHeader(DAWModel& model, DAWLane lane, QWidget* parent = nullptr);
    ~DAWLaneHeader() override;

    const DAWLane& lane() const { return lane_; }
    // The lane as the session now holds it, and the model's arm, phase and load error.
    void setLane(DAWLane lane);
    void sync();
    // The lane's name as drawn at the header's width.
    QString shownName() const;

    QLabel* kindIcon() const { return icon_; }
    QAbstractButton* armToggle() const { return arm_; }
    QAbstractButton* eqButton() const { return eqButton_; }
    QAbstractButton* muteToggle() const { return mute_; }
    QAbstractButton* soloToggle() const { return solo_; }
    QSlider* volumeSlider() const { return volumeSlider_; }
    DAWPanKnob* panKnob() const { return knob_; }
    // The open EQ popup; none while it is closed.
    DAWEQEditor* eqEditor() const { return eqEditor_; }
    const std::optional<double>& volumeDraft() const { return volume_; }
    const std::optional<double>& panDraft() const { return pan_; }

    // The symbol of a lane kind.
    static const char* kindSymbol(DAWLaneKind kind);
    // "Volume -6 dB": the decibels rounded half away from zero.
    static QString volumeHelp(double volumeDB);
    // A cut is on, or a shelf or the mid has gain; frequencies and Q don't count.
    static bool eqShaped(const std::optional<ChannelEQ>& eq);

  private:
    void volumeMoved(int position);
    void commitVolume();
    void commitPan(double pan);
    void openEQ();
    double shownVolume() const;

    DAWModel& model_;
    DAWLane lane_;
    std::optional<double> volume_;
    std::optional<double> pan_;
    bool settingSlider_ = false;
    QLabel* icon_;
    QLabel* name_;
    QAbstractButton* arm_;
    QAbstractButton* eqButton_;
    QAbstractButton* mute_;
    QAbstractButton* solo_;
    QSlider* volumeSlider_;
    DAWPanKnob* knob_;
    DAWEQEditor* eqEditor_ = nullptr;
};

}  // namespace cadrillo
