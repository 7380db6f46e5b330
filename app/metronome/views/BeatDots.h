#pragma once

// One dot a beat of the bar (the first twelve of a longer bar), sized and filled by the
// beat's accent; while the click plays, the beat it is on lights up in the accent.

#include <QWidget>

#include <optional>

namespace cadrillo {

class FrameTimeline;
class MetronomeModel;

class BeatDots : public QWidget {
  public:
    static constexpr int maxDots = 12;

    explicit BeatDots(MetronomeModel& metronome, QWidget* parent = nullptr);

    int dotCount() const;
    // The beat shown lit: the signal's beat while the click plays, else none.
    std::optional<std::int64_t> currentBeat() const;
    const FrameTimeline& timeline() const { return *timeline_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void followPlaying();

    MetronomeModel& metronome_;
    FrameTimeline* timeline_;
};

}  // namespace cadrillo
