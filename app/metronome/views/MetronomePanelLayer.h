#pragma once

// The layer over the library window's content that holds the metronome panel while it
// is open: a dimming scrim that closes the panel on a click, and the panel in the
// top-trailing corner, growing out of the corner where the circle sits. The tuner, which
// shares the corner, and the panel close each other (TunerPanelLayer::closeEachOther).

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "app/metronome/views/MetronomePanel.h"

class QPropertyAnimation;

namespace cadrillo {

class MetronomeModel;
class AppModel;
class LibrarySelection;
class SongRecords;

class MetronomePanelLayer : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double progress READ progress WRITE setProgress)

  public:
    static constexpr double scrimOpacity = 0.22;
    // The panel's spring: response and damping fraction.
    static constexpr double springResponse = 0.36;
    static constexpr double springDamping = 0.8;
    static constexpr double smallestScale = 0.15;
    static constexpr int topInset = 8;
    static constexpr int trailingInset = 10;

    // Over the whole of the parent, following its size.
    MetronomePanelLayer(MetronomeModel& metronome, AppModel& model, LibrarySelection& selection,
                        SongRecords& records, QWidget* parent);

    // The panel stands below the bar (the window's toolbar), so the bar's buttons stay in
    // sight; without one, at the top inset.
    void keepBelow(QWidget* bar);

    // The panel while it is open; none while closed or closing.
    MetronomePanel* panel() const { return panel_; }
    // 0 closed, 1 open; in between while the spring runs.
    double progress() const { return progress_; }
    void setProgress(double progress);
    QPropertyAnimation* animation() const { return animation_; }
    // Ends a running opening or closing at once.
    void finishAnimation();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void followOpen();
    void place();
    QRect panelRect() const;
    int panelTop() const;
    int panelMaxHeight() const;
    void settle();

    MetronomeModel& metronome_;
    AppModel& model_;
    LibrarySelection& selection_;
    SongRecords& records_;
    QPointer<QWidget> bar_;
    QPointer<MetronomePanel> panel_;
    // The panel's picture, drawn scaled and faded while the spring runs.
    QPixmap picture_;
    QRect pictureRect_;
    double progress_ = 0;
    QPropertyAnimation* animation_;
};

}  // namespace cadrillo
