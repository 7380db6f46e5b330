#pragma once

// The tuner's card: the note and its octave, the cents meter, the cents and the
// frequency, a status line while nothing is heard, and the reference A with the input
// picker. It shows what TunerModel holds and calls only its operations.

#include <QWidget>

#include <optional>

#include "core/analysis/TunerReading.h"

class QLabel;
class QToolButton;

namespace cadrillo {

class TunerMeter;
class TunerModel;
class UserDefaults;
class InputPicker;

class TunerPanel : public QWidget {
    Q_OBJECT

  public:
    static constexpr int panelWidth = 280;
    static constexpr int padding = 20;
    static constexpr int rowWidth = panelWidth - 2 * padding;
    // The card's corners, with a faint white edge.
    static constexpr double cornerRadius = 14;

    static constexpr const char* refusedMessage =
        "Cadrillo isn't allowed to use the microphone. Allow it in your system's privacy "
        "settings for the microphone.";
    static constexpr const char* unavailableMessage =
        "No microphone right now (another app may be using it).";
    static constexpr const char* noSoundServerMessage =
        "No sound server is running, so there is no microphone to listen to. The tuner "
        "listens as soon as one starts.";
    static constexpr const char* noInputMessage =
        "No microphone or audio input was found. Check Settings › Sound › Input.";
    static constexpr const char* noSoundMessage =
        "No sound is coming in. Check the input chosen next to Record.";

    // The input picker keeps its choice in the settings.
    TunerPanel(TunerModel& tuner, UserDefaults& defaults, QWidget* parent = nullptr);

    // The note's colour: muted without a reading, the accent in tune, else ink.
    QColor noteColor() const;
    // The accessibility label of the note row.
    static QString noteDescription(const std::optional<TunerReading>& reading);
    // The cents as "%+.0f cents" writes them, except that a reading just flat of the note
    // reads "+0 cents", never "-0 cents".
    static QString centsText(double cents);

    QLabel* refusal() const { return refusal_; }
    QLabel* noteLabel() const { return note_; }
    QLabel* octaveLabel() const { return octave_; }
    QWidget* noteRow() const { return noteRow_; }
    TunerMeter* meter() const { return meter_; }
    QLabel* centsLabel() const { return cents_; }
    QLabel* frequencyLabel() const { return frequency_; }
    QLabel* statusLabel() const { return status_; }
    QLabel* referenceLabel() const { return reference_; }
    QToolButton* lowerButton() const { return lower_; }
    QToolButton* raiseButton() const { return raise_; }
    InputPicker* inputPicker() const { return picker_; }
    // What the input picker calls after the user chose another input: a running engine
    // of the tuner starts again on it.
    void inputChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void refresh();

    TunerModel& tuner_;
    QLabel* refusal_;
    QWidget* noteRow_;
    QLabel* note_;
    QLabel* octave_;
    TunerMeter* meter_;
    QWidget* numbers_;
    QLabel* cents_;
    QLabel* frequency_;
    QLabel* status_;
    QLabel* referenceCaption_;
    QLabel* reference_;
    QToolButton* lower_;
    QToolButton* raise_;
    InputPicker* picker_;
};

}  // namespace cadrillo
