#include "app/player/NowPlayingModel.h"

namespace cadrillo {

NowPlayingModel::NowPlayingModel(AppModel& model, QObject* parent)
    : QObject(parent), model_(model) {}

void NowPlayingModel::setErrorMessage(std::optional<QString> message) {
    if (message == errorMessage_) return;
    errorMessage_ = std::move(message);
    emit errorMessageChanged();
}

}  // namespace cadrillo
