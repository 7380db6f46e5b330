#pragma once

extern "C" {
#include <libavutil/log.h>
}

#include <mutex>

namespace cadrillo {

// Our errors report what went wrong with a file; FFmpeg's own log (the AAC encoder's
// "Qavg" summary, a decoder's complaints) would only land on the terminal.
inline void silenceFFmpegLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

}  // namespace cadrillo
