#pragma once

// The row of controls above the lanes of the open session: play and stop, record into the
// armed audio lane, the session click and the count-in, back to the start, the play
// position as bar and beat, the tempo and meter, the Bounce menu, the snap of region drags
// and whether the lanes follow the playhead. Space and R are keys of the window while the
// multitrack area shows. It keeps nothing but four stored settings; the rest is the
// model's. While the session plays, the position is drawn once a display frame; stopped,
// the frame clock rests and the position is drawn when the model changes.

#include <QColor>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

#include <cstdint>
#include <string>

#include "core/model/TimeSignature.h"
#include "core/model/TimeUnits.h"

class QComboBox;
class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QTimer;
class QToolButton;

namespace cadrillo {

struct LibraryModels;
class DAWBounceMenu;
class DAWClipOperations;
class DAWModel;
class DAWRecorder;
class MetronomeModel;

class DAWTransport : public QWidget {
    Q_OBJECT

  public:
    // The stored settings, one value for every song and session.
    static constexpr std::string_view followKey = "dawFollow";
    static constexpr std::string_view clickKey = "dawClick";
    static constexpr std::string_view countInKey = "dawCountIn";

    // Space and R act in the whole window while `area` shows; a line edit or a note editor
    // with the focus keeps them, as does a widget laid over the area.
    // Without a metronome, the count-in is the metronome's default.
    DAWTransport(DAWModel& model, DAWClipOperations& operations, LibraryModels& models,
                 const MetronomeModel* metronome, QWidget* area, QWidget* parent = nullptr);
    ~DAWTransport() override;

    // "bar.beat" of a position in quarter notes; a meter's 0 counts as 1, a position below
    // 0 or not a number as 0.
    static std::string positionText(QuarterNotes position, TimeSignature meter);
    static bool clickSetting(const DAWModel& model);
    static bool countInSetting(const DAWModel& model);
    // The count-in a recording gets: none with count-in off, else at least one bar.
    std::int64_t countInBars() const;
    // The song's title as the library shows it; empty when the song is not listed.
    std::string songTitle() const;

    // Play and stop, Space's action.
    void playOrStop();
    // Record and stop recording, R's action.
    void record();

    QToolButton* playButton() const { return play_; }
    QToolButton* recordButton() const { return record_; }
    QToolButton* clickToggle() const { return click_; }
    QToolButton* countInToggle() const { return countIn_; }
    QToolButton* backButton() const { return back_; }
    QLabel* positionLabel() const { return position_; }
    QLabel* tempoLabel() const { return tempo_; }
    DAWBounceMenu* bounceMenu() const { return bounce_; }
    QComboBox* snapPicker() const { return snap_; }
    QToolButton* followToggle() const { return follow_; }
    // Runs only while the session plays.
    QTimer* frameClock() const { return frames_; }
    // The opacity pulse of the record symbol; runs only while recording.
    QPropertyAnimation* pulse() const { return pulse_; }
    DAWRecorder& recorder() const { return *recorder_; }

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    // Space and R, made on the area so they go with it.
    void makeKeys(QWidget* area);
    void sync();
    void showPosition();
    void storeClick(bool on);

    DAWModel& model_;
    DAWClipOperations& operations_;
    LibraryModels& models_;
    const MetronomeModel* metronome_;
    DAWRecorder* recorder_;
    QToolButton* play_;
    QToolButton* record_;
    QGraphicsOpacityEffect* recordOpacity_;
    QPropertyAnimation* pulse_;
    QToolButton* click_;
    QToolButton* countIn_;
    QToolButton* back_;
    QLabel* position_;
    QLabel* tempo_;
    DAWBounceMenu* bounce_;
    QLabel* snapLabel_;
    QComboBox* snap_;
    QToolButton* follow_;
    QTimer* frames_;
    // Made on the area, so they go with the bar.
    QPointer<QShortcut> space_;
    QPointer<QShortcut> r_;
    QColor accent_;
};

}  // namespace cadrillo
