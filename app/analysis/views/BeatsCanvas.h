#pragma once

// The strip of the beats sheet: the take's waveform with the beats and bar lines of its
// beat map, the bars numbered from bar 1 (every bar, or every 2nd, 4th or 8th as bars get
// narrow). The top 26 points hold the numbers; the waveform and lines fill the rest. A
// click plays the take from the time under it.

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

#include "core/analysis/Waveform.h"
#include "core/model/BeatMap.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

class BeatsCanvas : public QWidget {
  public:
    static constexpr double numbersHeight = 26;

    explicit BeatsCanvas(QWidget* parent = nullptr);

    void set(BeatMap map, std::int64_t beatsPerBar, std::optional<Waveform> waveform,
             double perSecond, QColor accent, std::optional<std::int64_t> dragBeat);

    const std::optional<BeatMap>& map() const { return map_; }
    double perSecond() const { return perSecond_; }
    // The beat drawn as bar 1: the dragged one while a drag runs.
    std::int64_t barOneShown() const;
    // The points a bar takes.
    double barWidth() const;
    // Which bar numbers show, by the bar's width: n & mask == 0 (0, 1, 3 or 7).
    static std::int64_t numberMask(double barWidth);
    static bool showsBeatTicks(double barWidth) { return barWidth >= 40; }
    // The numbers drawn at their x, for tests: (x, text).
    std::vector<std::pair<double, QString>> numbers() const;

    // Called with the second of the take's file under a click.
    std::function<void(Seconds)> onClick;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::optional<BeatMap> map_;
    std::int64_t beatsPerBar_ = 4;
    std::optional<Waveform> waveform_;
    double perSecond_ = 1;
    QColor accent_;
    std::optional<std::int64_t> dragBeat_;
};

}  // namespace cadrillo
