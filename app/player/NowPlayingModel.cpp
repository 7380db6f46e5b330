#include "app/player/NowPlayingModel.h"

namespace cadrillo {

NowPlayingModel::NowPlayingModel(AppModel& model, QObject* parent)
    : QObject(parent), model_(model) {}

}  // namespace cadrillo
