#pragma once

// The strip of a take row: the take's waveform from its analysis, its bar lines with bar 1
// marked, and a playhead while the take is the song player's current item. A click plays
// from where it lands.

#include <QRectF>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "core/analysis/Waveform.h"
#include "core/model/BeatMap.h"
#include "core/model/UUID.h"

namespace cadrillo {

class NowPlayingModel;

class WaveformView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int stripHeight = 30;
    static constexpr double barSpacing = 4;
    static constexpr int playheadInterval = 1000 / 30;

    struct BarMark {
        double x = 0;
        bool barOne = false;
        friend bool operator==(const BarMark&, const BarMark&) = default;
    };

    WaveformView(NowPlayingModel& player, UUID takeID, QWidget* parent = nullptr);

    // The columns of a strip W by H points at `scale` device pixels a point: at most one a
    // device pixel, each at least one device pixel high, mirrored about the middle.
    static std::vector<QRectF> columns(const std::vector<float>& peaks, double width, double height,
                                       double scale);
    // Where bar lines go; bars before bar 1 and bars closer than 4 points are left out.
    static std::vector<BarMark> barMarks(const BeatMap& beats, std::int64_t beatsPerBar,
                                         double duration, double width);
    // The clicked x as a share of the strip.
    static double seekFraction(double x, double width);

    void setWaveform(std::optional<Waveform> waveform);
    void setBeats(std::optional<BeatMap> beats, std::int64_t beatsPerBar);
    const std::optional<Waveform>& waveform() const { return waveform_; }

    // Called with the clicked place, 0 to 1.
    std::function<void(double)> onSeek;

    // The playhead's offset from the left edge; none while it is not shown.
    std::optional<double> playheadX() const;

    QSize sizeHint() const override { return {300, stripHeight}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    bool showsPlayhead() const;
    void followQueue();

    NowPlayingModel& player_;
    UUID takeID_;
    std::optional<Waveform> waveform_;
    std::optional<BeatMap> beats_;
    std::int64_t beatsPerBar_ = 4;
    QTimer playhead_;
};

}  // namespace cadrillo
