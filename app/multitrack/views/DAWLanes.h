#pragma once

// The lanes of the open session: a column of lane headers, with the add-lane menu under
// them, beside the timeline, which scrolls sideways only, on the panel's rounded ground.
// A session without lanes shows the large add-lane menu alone, over the middle.

#include <QWidget>

#include <vector>

#include "core/model/UUID.h"

class QScrollArea;
class QVBoxLayout;

namespace cadrillo {

class DAWModel;
class DAWClipOperations;
class DAWTimeline;
class DAWLaneHeader;
class DAWAddLaneMenu;
struct LibraryModels;

class DAWLanes : public QWidget {
    Q_OBJECT

  public:
    DAWLanes(DAWModel& model, DAWClipOperations& operations, QWidget* parent = nullptr);

    DAWTimeline* timeline() const { return timeline_; }
    QScrollArea* scroller() const { return scroller_; }
    // The headers in session order.
    const std::vector<DAWLaneHeader*>& headers() const { return headers_; }
    // The menu under the headers, or the large one while the session has no lanes.
    DAWAddLaneMenu* addLaneMenu() const { return addLane_; }
    DAWAddLaneMenu* bigAddLaneMenu() const { return bigAddLane_; }
    void setLibrary(LibraryModels& library);
    void sync();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void placeBigMenu();

    DAWModel& model_;
    QVBoxLayout* column_;
    QScrollArea* scroller_;
    DAWTimeline* timeline_;
    std::vector<UUID> ids_;
    std::vector<DAWLaneHeader*> headers_;
    DAWAddLaneMenu* addLane_;
    DAWAddLaneMenu* bigAddLane_;
};

}  // namespace cadrillo
