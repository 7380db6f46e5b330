#pragma once

// The roll's zoom and scroll: the widths of a quarter note and a row, the zoom a fit
// replaced, the visible area and the scroll the views are asked for, with the actions that
// zoom, fit, scroll and reveal, and the automatic widening and first scroll. Owned by the
// roll's controller and announced through its zoomChanged and scrollChanged. Main thread
// only.

#include <optional>

#include "core/editing/NoteSelection.h"
#include "core/editing/RollGeometry.h"
#include "core/editing/RollMetrics.h"

namespace cadrillo {

class RollController;
class RollHost;

class RollZoom {
  public:
    // The zoom and scroll a fit or a zoom box replaced, for the next fit to return to.
    struct SavedZoom {
        double quarterWidth = 0;
        double rowHeight = 0;
        RollPoint origin;
        friend bool operator==(const SavedZoom&, const SavedZoom&) = default;
    };

    explicit RollZoom(RollController& controller);
    RollZoom(const RollZoom&) = delete;
    RollZoom& operator=(const RollZoom&) = delete;

    double quarterWidth() const { return quarterWidth_; }
    void setQuarterWidth(double width);
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);
    const std::optional<SavedZoom>& zoomBeforeFit() const { return zoomBeforeFit_; }
    void setZoomBeforeFit(std::optional<SavedZoom> zoom);
    bool userZoomed() const { return userZoomed_; }
    void setUserZoomed(bool on);
    bool collapse() const { return collapse_; }
    void setCollapse(bool on);
    const RollRect& viewport() const { return viewport_; }
    void setViewport(const RollRect& rect);
    const std::optional<RollPoint>& scrollRequest() const { return scrollRequest_; }
    void setScrollRequest(std::optional<RollPoint> point);

    // Computed anew on every call.
    RollMetrics metrics() const;

    void zoomHorizontally(double factor, double anchorX);
    void zoomVertically(double factor, double anchorY);
    void zoomToBox(const RollRect& box);
    // Fits the selected notes (or all), or returns to the zoom before the last fit.
    void zoomToFit(bool selectionOnly);
    void scrollBy(double dx, double dy);
    // Centres the rectangle when it is not wholly visible.
    void reveal(const RollRect& rect);
    // Brings a rectangle into view axis by axis, for notes made out of sight: an axis on
    // which it shows whole keeps its scroll, else the rectangle is centred on it, except
    // that one wider than the view starts at the view's left edge.
    void bringIntoView(const RollRect& rect);
    RollRect frameOfNotes(const NoteSelection& indices) const;
    RollPoint viewportCenter() const;
    // The content x a zoom command keeps in place: the playhead (the cursor while stopped)
    // when it shows, else the earliest selected note's start when it shows, else the view's
    // left edge, so the start of the part stays where it is.
    double steadyX() const;

    // Widens a roll the user has not zoomed so that the material fills the view.
    void widenToFit();
    // Where a roll starts scrolled: the first dense run of notes, its middle pitch centred.
    RollPoint notesScrollPoint() const;

  private:
    // The roll's geometry with the given zoom.
    RollMetrics metricsWith(double quarterWidth, double rowHeight) const;
    int rowOf(const RollMetrics& metrics, int pitch) const;

    RollController& controller_;
    RollHost& host_;
    double quarterWidth_ = 36;
    double rowHeight_ = 13;
    std::optional<SavedZoom> zoomBeforeFit_;
    bool userZoomed_ = false;
    bool collapse_ = false;
    RollRect viewport_{0, 0, 600, 300};
    std::optional<RollPoint> scrollRequest_;
};

}  // namespace cadrillo
