#pragma once

#include <QObject>
#include <QString>

#include <optional>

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
    // Shown by the library window's "Player" alert; none clears it.
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    void setErrorMessage(std::optional<QString> message);

  signals:
    void isPlayingChanged();
    void errorMessageChanged();

  private:
    AppModel& model_;
    bool isPlaying_ = false;
    std::optional<QString> errorMessage_;
};

}  // namespace cadrillo
