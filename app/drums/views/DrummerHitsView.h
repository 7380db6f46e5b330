#pragma once

// The beat the Drummer generates, as a small drum grid: a row per voice that plays, a
// dot per hit as strong as its velocity, beat and bar lines, and an optional playhead.
// Read only; its geometry is in plain functions.

#include <QWidget>

#include <optional>
#include <vector>

#include "core/drums/DrumVoice.h"
#include "core/drums/DrummerHit.h"
#include "core/model/TimeSignature.h"

namespace cadrillo {

class DrummerHitsView : public QWidget {
    Q_OBJECT

  public:
    static constexpr double rowHeight = 18;
    static constexpr double namesWidth = 96;
    static constexpr double dotSize = 9;

    struct Line {
        double x;
        bool bar;
        friend bool operator==(const Line&, const Line&) = default;
    };

    DrummerHitsView(std::vector<DrummerHit> hits, std::int64_t bars, TimeSignature meter,
                    std::optional<double> playhead, QWidget* parent = nullptr);

    // The voices that play, in the view's fixed row order.
    static std::vector<DrumVoice> rows(const std::vector<DrummerHit>& hits);
    static double totalQuarters(std::int64_t bars, TimeSignature meter);
    // Beat and bar lines of a grid `width` wide.
    static std::vector<Line> lines(std::int64_t bars, TimeSignature meter, double width);
    // The centre of a hit's dot; none for a voice without a row.
    static std::optional<QPointF> dotCentre(const DrummerHit& hit,
                                            const std::vector<DrumVoice>& rows, double width,
                                            double total);
    static double dotOpacity(std::uint8_t velocity) { return 0.25 + 0.75 * velocity / 127.0; }
    static QString label(const std::vector<DrummerHit>& hits);

    void setPlayhead(std::optional<double> playhead);
    const std::optional<double>& playhead() const { return playhead_; }
    const std::vector<DrumVoice>& shownRows() const { return rows_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<DrummerHit> hits_;
    std::int64_t bars_;
    TimeSignature meter_;
    std::optional<double> playhead_;
    std::vector<DrumVoice> rows_;
};

}  // namespace cadrillo
