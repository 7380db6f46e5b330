#pragma once

// A drum part's Drummer regions on a bar lane: a ruler, a block per region with the hits
// the Drummer generates for it, an add button and the playhead. Blocks are selected by
// clicks, moved by dragging, resized by their edges and edited from their menus; every
// change goes through the drum parts model. The lane is one painted widget in a scroll
// area, its geometry in plain functions.

#include <QColor>
#include <QMenu>
#include <QScrollArea>
#include <QString>

#include <optional>
#include <vector>

#include "app/kit/ViewEnvironment.h"
#include "core/drums/DrumMachine.h"
#include "core/drums/DrummerHit.h"
#include "core/library/SongNode.h"
#include "core/model/InstrumentPart.h"

class QTimer;
class QToolButton;

namespace cadrillo {

class DrummerRegionLane : public QScrollArea {
    Q_OBJECT

  public:
    static constexpr double barWidth = 28;
    static constexpr double laneHeight = 80;
    static constexpr double rulerHeight = 76;
    static constexpr double blockTop = 18;
    static constexpr double blockHeight = 58;
    static constexpr double handleWidth = 8;
    // Beside a manual region's title: its hand and the gap before it.
    static constexpr double handRoom = 13;
    static constexpr int playingRedrawMilliseconds = 1000 / 30;

    // A region under a move or resize drag, with its provisional start and length.
    struct Drag {
        std::int64_t index;
        std::int64_t start;
        std::int64_t bars;
        friend bool operator==(const Drag&, const Drag&) = default;
    };
    // What a region's hits are generated from; equal inputs reuse the hits.
    struct RegionHits {
        std::optional<DrummerSettings> settings;
        std::int64_t bars = 1;
        DrummerContext context;
        TimeSignature meter;
        QColor tint;
        std::vector<DrummerHit> hits;
        bool sameInputs(const RegionHits& other) const {
            return settings == other.settings && bars == other.bars && context == other.context &&
                   meter == other.meter && tint == other.tint;
        }
    };
    struct Tick {
        QRectF rect;
        double opacity;
    };

    DrummerRegionLane(const ViewEnvironment& environment, QWidget* parent = nullptr);

    void show(const SongNode& song, const InstrumentPart& part, const DrumMachine& machine);

    static std::int64_t regionLength(const DrumMachine& machine, std::size_t index);
    static std::int64_t lastEnd(const DrumMachine& machine);
    static std::int64_t shownBars(const DrumMachine& machine);
    static QRectF blockRect(std::int64_t start, std::int64_t bars);
    static QPointF addButtonOrigin(const DrumMachine& machine);
    // Whole bars of a horizontal drag, halves away from zero.
    static std::int64_t barsMoved(double dx);
    // The tick of a hit in a hits area of the size, over a region of `quarters`.
    static Tick tick(const DrummerHit& hit, QSizeF area, double quarters);
    // The bar to split at for "Split at Playhead": the playhead's bar when it lies inside
    // the region past its first bar.
    static std::optional<std::int64_t> playheadSplit(std::int64_t start, std::int64_t bars,
                                                     std::optional<std::int64_t> playheadBar);

    const std::optional<Drag>& drag() const { return drag_; }
    // The playhead's bar while the part plays.
    std::optional<std::int64_t> playheadBar() const;
    QWidget* canvas() const { return canvas_; }
    QToolButton* addButton() const { return add_; }
    QTimer* redrawTimer() const { return ticker_; }
    int hitsBuilt() const { return hitsBuilt_; }
    const std::vector<RegionHits>& regionHits() const { return hits_; }
    // The region's menu, built from its stored values; the caller owns it.
    QMenu* regionMenu(std::int64_t index);
    std::optional<std::int64_t> regionAt(QPointF point) const;
    // What assistive tools read for a region's block: "Region at bar 3, 4 bars, Rock".
    QString regionLabel(std::int64_t index) const;
    bool regionSelected(std::int64_t index) const;
    std::size_t regionCount() const { return machine_.regions.size(); }
    QRectF regionRect(std::int64_t index) const;
    // The region's title as last drawn on its block; empty before it was, or when not even
    // its first word fits.
    QString titleDrawn(std::size_t index) const {
        return index < titlesDrawn_.size() ? titlesDrawn_[index] : QString();
    }

  private:
    // Nested, so it reaches the lane's drawing and pointer handling.
    class Canvas;

    void ensureSelected(std::int64_t index);
    void commit(const char* name, const std::function<void(DrumMachine&)>& edit);
    void press(QPointF point);
    void move(QPointF point);
    void release(QPointF point, Qt::KeyboardModifiers modifiers);
    void hover(QPointF point);
    void paintLane(QPainter& painter);

    ViewEnvironment environment_;
    SongNode song_;
    InstrumentPart part_;
    DrumMachine machine_;
    std::optional<Drag> drag_;
    std::vector<RegionHits> hits_;
    std::vector<QString> titlesDrawn_;
    int hitsBuilt_ = 0;
    enum class Grip { move, leading, trailing };
    struct Press {
        std::int64_t index;
        Grip grip;
        QPointF at;
        bool dragging = false;
    };
    std::optional<Press> press_;
    QWidget* canvas_ = nullptr;
    QToolButton* add_ = nullptr;
    QTimer* ticker_ = nullptr;
};

}  // namespace cadrillo
