#pragma once

// Minutes and seconds of a take's length or a playback position.

#include <QString>

namespace cadrillo {

// "%d:%02d" of the whole seconds: minutes are never wrapped into hours ("62:05").
QString formatTime(double seconds);
// The recording strip's elapsed time: the same text.
inline QString minutesAndSeconds(double seconds) {
    return formatTime(seconds);
}

}  // namespace cadrillo
