#pragma once

// The mixer shown while an overlay plays over the current take: a row for the recording
// and one for the overlay, each with mute and level.

#include <QColor>
#include <QWidget>

namespace cadrillo {

class MixerRow;
class NowPlayingModel;

class WithTakeMixer : public QWidget {
    Q_OBJECT

  public:
    WithTakeMixer(NowPlayingModel& player, const QColor& accent, QWidget* parent = nullptr);

    MixerRow* recordingRow() const { return recording_; }
    MixerRow* overlayRow() const { return overlay_; }

  private:
    void refresh();

    NowPlayingModel& player_;
    MixerRow* recording_;
    MixerRow* overlay_;
};

}  // namespace cadrillo
