#pragma once

// The face of the metronome circle: a dark disc with a faint accent tint, an accent ring
// and the metronome glyph, which on every beat of the playing click brightens towards
// the accent, swells and glows, then falls back; with a small accent badge when the
// song on screen wants another tempo.

#include <QWidget>

#include "app/metronome/views/PulseClock.h"

namespace cadrillo {

class FrameTimeline;
class MetronomeModel;

class MetronomeCircleFace : public QWidget {
  public:
    // Room around the disc for the swell, the glow and the badge.
    static constexpr double margin = 14;

    MetronomeCircleFace(MetronomeModel& metronome, double size, QWidget* parent = nullptr);

    double diameter() const { return size_; }
    bool showsBadge() const { return showsBadge_; }
    void setShowsBadge(bool shows);
    // The pulse's brightness drawn last, 0 at rest.
    double level() const { return level_; }
    const PulseClock& clock() const { return clock_; }
    const FrameTimeline& timeline() const { return *timeline_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void followPlaying();
    void frame(AppClock::Duration now);

    MetronomeModel& metronome_;
    double size_;
    bool showsBadge_ = false;
    double level_ = 0;
    PulseClock clock_;
    FrameTimeline* timeline_;
};

}  // namespace cadrillo
