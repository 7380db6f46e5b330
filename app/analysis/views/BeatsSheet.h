#pragma once

// The sheet in which the user checks the beats and bar 1 found in a take: the strip of
// beats over the waveform with the bar-1 marker to drag, bar 1 one beat earlier or later,
// the take played from bar 1 or with a click on the beats, the beats found again, and the
// zoom. A stem shows the take it was split from. It keeps only view state; every stored
// change goes through the takes model, and the sheet follows the library snapshot.

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include "app/base/AppClock.h"
#include "app/kit/ViewEnvironment.h"
#include "core/analysis/Waveform.h"
#include "core/library/SongNode.h"
#include "core/model/BeatMap.h"
#include "core/model/Take.h"

class QHBoxLayout;
class QLabel;
class QMessageBox;
class QPushButton;
class QScrollArea;
class QSlider;
class QStackedWidget;

namespace cadrillo {

class BarOneMarker;
class BeatsButtons;
class BeatsCanvas;

class BeatsSheet : public QDialog {
    Q_OBJECT

  public:
    static constexpr int minimumWidth = 820;
    static constexpr int minimumHeight = 440;
    static constexpr int stripHeight = 140;
    static constexpr double openingBarsAcross = 8;
    static constexpr const char* clickTitle = "Click";

    BeatsSheet(const ViewEnvironment& environment, Take take, SongNode song,
               QWidget* parent = nullptr);
    ~BeatsSheet() override;

    // Opens the sheet over the window for the take of the song; it goes when closed.
    static BeatsSheet* present(const ViewEnvironment& environment, const Take& take,
                               const SongNode& song, QWidget* parent);

    // The tempo line of a map: its source, its average tempo, a drift at the start and
    // whether bar 1 was set by hand.
    static QString tempoLine(const BeatMap& map);
    // Bar 1 earlier and later, play, listen with click and find again.
    BeatsButtons* buttons() const { return buttons_; }

    // Worked out from the snapshot on every update; the song is held while it is used, so
    // a load meanwhile neither copies nor changes it.
    std::shared_ptr<const SongNode> liveSong() const;
    Take shownTake() const;
    std::optional<BeatMap> beatMap() const;
    std::int64_t beatsPerBar() const;

    double barsAcross() const { return barsAcross_; }
    const std::optional<std::int64_t>& dragBeat() const { return dragBeat_; }
    bool finding() const { return finding_; }
    const std::optional<Waveform>& detail() const { return detail_; }
    // Points a second of audio takes in the strip.
    double perSecond() const { return perSecond_; }
    // How often the playhead was drawn.
    std::int64_t playheadFrames() const { return playheadFrames_; }

    QPushButton* doneButton() const { return done_; }
    QStackedWidget* body() const { return body_; }
    QLabel* findingLabel() const { return findingLabel_; }
    QLabel* noBeatLabel() const { return noBeatLabel_; }
    QPushButton* findButton() const { return findButton_; }
    QLabel* tempoLabel() const { return tempo_; }
    QScrollArea* beatArea() const { return area_; }
    BeatsCanvas* canvas() const { return canvas_; }
    BarOneMarker* marker() const { return marker_; }
    QWidget* playhead() const { return playhead_; }
    QSlider* zoomSlider() const { return zoom_; }
    QLabel* zoomLabel() const { return zoomLabel_; }
    QLabel* partsNote() const { return partsNote_; }
    // The find-again question while it shows.
    QMessageBox* question() const { return question_; }
    // The follow lanes under the strip, for a followed take.
    QWidget* followLanesSlot() const { return lanesSlot_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* buildFindingPage();
    QWidget* buildNoBeatPage();
    QWidget* buildMapPage();
    QHBoxLayout* buildZoomRow(QWidget* mapPage);
    void connectMap();
    void refresh();
    void tintButtons();
    void placeStrip(const BeatMap& map);
    void find(bool keepBarOne);
    void askFindAgain();
    void listenWithClick();
    void playFromBarOne();
    void dragMarker(double translation);
    void dropMarker();
    void scrollToBarOne(bool always);
    void followPlayhead();
    // The take's length: its analysis, else its file's duration, else past its last beat.
    Seconds takeLength(const BeatMap& map, double pastLastBeat);

    ViewEnvironment environment_;
    Take take_;
    SongNode song_;
    double barsAcross_ = openingBarsAcross;
    std::optional<Waveform> detail_;
    std::optional<std::int64_t> dragBeat_;
    bool finding_ = false;
    bool scrolledToBarOne_ = false;
    bool opened_ = false;
    double perSecond_ = 1;
    std::int64_t playheadFrames_ = 0;
    std::shared_ptr<AppClock::Timer> playheadTimer_;
    std::optional<std::pair<std::string, std::optional<Seconds>>> fileDuration_;

    QLabel* title_;
    QPushButton* done_;
    QStackedWidget* body_;
    QLabel* findingLabel_;
    QLabel* noBeatLabel_;
    QPushButton* findButton_;
    QLabel* tempo_;
    QScrollArea* area_;
    QWidget* strip_;
    BeatsCanvas* canvas_;
    BarOneMarker* marker_;
    QWidget* playhead_;
    QWidget* lanesSlot_;
    BeatsButtons* buttons_;
    // The buttons', kept for the sheet's wiring and labels.
    QPushButton* earlier_;
    QPushButton* later_;
    QPushButton* play_;
    QPushButton* click_;
    QPushButton* findAgain_;
    QSlider* zoom_;
    QLabel* zoomLabel_;
    QLabel* partsNote_;
    QMessageBox* question_ = nullptr;
};

}  // namespace cadrillo
