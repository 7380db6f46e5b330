#pragma once

#include <QObject>

namespace cadrillo {

class AppModel;

// The song player: a queue of songs' current takes. Made on first use by the application
// and kept for the life of the process; its audio engine and the desktop's media keys
// come with the player itself.
class NowPlayingModel : public QObject {
    Q_OBJECT

  public:
    explicit NowPlayingModel(AppModel& model, QObject* parent = nullptr);

    AppModel& model() const { return model_; }
    bool isPlaying() const { return isPlaying_; }

  signals:
    void isPlayingChanged();

  private:
    AppModel& model_;
    bool isPlaying_ = false;
};

}  // namespace cadrillo
