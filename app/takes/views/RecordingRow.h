#pragma once

// The strip of a recording in progress on the song's Takes card: a red dot, the new take's
// title, its status (counting in, the elapsed time, saving) and the input level. It reads
// the recorder at most 30 times a second, taking the peak since the previous frame.

#include <QTimer>
#include <QWidget>

class QLabel;

namespace cadrillo {

class LevelMeter;
class TakesModel;

class RecordingRow : public QWidget {
    Q_OBJECT

  public:
    static constexpr int frameInterval = 1000 / 30;

    explicit RecordingRow(TakesModel& takes, QWidget* parent = nullptr);

    // One frame: the status and the level from the recorder now.
    void frame();

    QLabel* titleLabel() const { return title_; }
    QLabel* statusLabel() const { return status_; }
    LevelMeter* meter() const { return meter_; }
    int frames() const { return frames_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    TakesModel& takes_;
    QWidget* dot_;
    QLabel* title_;
    QLabel* status_;
    LevelMeter* meter_;
    QTimer timer_;
    int frames_ = 0;
};

}  // namespace cadrillo
