#pragma once

// The lanes of the open session: a column naming each lane beside the timeline, which
// scrolls sideways only, on the panel's rounded ground.

#include <QWidget>

#include <string>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace cadrillo {

class DAWModel;
class DAWClipOperations;
class DAWTimeline;

class DAWLanes : public QWidget {
    Q_OBJECT

  public:
    DAWLanes(DAWModel& model, DAWClipOperations& operations, QWidget* parent = nullptr);

    DAWTimeline* timeline() const { return timeline_; }
    QScrollArea* scroller() const { return scroller_; }
    void sync();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    DAWModel& model_;
    QVBoxLayout* headers_;
    QScrollArea* scroller_;
    DAWTimeline* timeline_;
    std::vector<std::string> names_;
};

}  // namespace cadrillo
