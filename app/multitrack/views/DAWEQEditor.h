#pragma once

// The popup in which a lane's five-band EQ is shaped: its curve above a grid of the bands'
// frequency, gain and Q sliders and the two cut switches. It works on its own copy of the
// EQ, made when it opens: each slider movement sounds at once through the model's mix
// preview, and the end of each gesture, each switch and "Flat" store the copy as one
// "Change EQ" step.

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "core/multitrack/DAWLane.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

namespace cadrillo {

class DAWModel;
class DAWEQCurve;

class DAWEQEditor : public QWidget {
    Q_OBJECT

  public:
    static constexpr int editorWidth = 440;
    // Slider positions a decade of frequency, or a unit of gain or Q, covers.
    static constexpr int frequencySteps = 1000;
    static constexpr int valueSteps = 100;

    // One slider of the grid with the label that shows its value.
    enum class Scale { frequency, gain, q };
    struct Control {
        Scale scale;
        QSlider* slider;
        QLabel* label;
        std::function<double&(ChannelEQ&)> field;
    };

    DAWEQEditor(DAWModel& model, const DAWLane& lane, QWidget* parent = nullptr);

    // Shows the popup with its leading edge at `at`, centred on it vertically.
    void popUp(QPoint at);

    const ChannelEQ& eq() const { return eq_; }
    DAWEQCurve* curve() const { return curve_; }
    QPushButton* flatButton() const { return flat_; }
    QCheckBox* lowCutBox() const { return lowCut_; }
    QCheckBox* highCutBox() const { return highCut_; }
    // In grid order: low cut, low shelf and its gain, mid, its gain and Q, high shelf and
    // its gain, high cut.
    const std::vector<Control>& controls() const { return controls_; }
    const Control& control(const QString& name) const;

    // Frequencies below 1 kHz to whole hertz, the others to 10 Hz, halves away from zero.
    static double storedFrequency(double hertz);
    // Gains and Q to a tenth.
    static double storedTenths(double value);
    // "80 Hz", "1.0 kHz", "12 kHz".
    static QString frequencyText(double hertz);
    // "+3.5 dB", "0.0 dB", "-6.0 dB".
    static QString gainText(double gainDB);
    static QString qText(double q);

  signals:
    void closed();

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    // A slider and its value label, as a grid cell.
    QWidget* addControl(const QString& name, Scale scale, ChannelEQ::Range range,
                        std::function<double&(ChannelEQ&)> field);
    void moved(std::size_t index, int position);
    void showEQ();
    void commit();

    DAWModel& model_;
    UUID lane_;
    ChannelEQ eq_;
    bool settingSliders_ = false;
    DAWEQCurve* curve_;
    QPushButton* flat_;
    QCheckBox* lowCut_;
    QCheckBox* highCut_;
    std::vector<Control> controls_;
    std::vector<QString> names_;
};

}  // namespace cadrillo
