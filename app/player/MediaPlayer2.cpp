#include "app/player/MediaPlayer2.h"

#include "app/player/NowPlayingModel.h"

namespace cadrillo {

MediaPlayer2::MediaPlayer2(NowPlayingModel& player) : player_(player) {}

MediaPlayer2::~MediaPlayer2() = default;

void MediaPlayer2::publish() {}

}  // namespace cadrillo
