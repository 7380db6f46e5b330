#pragma once

// Keeps FFmpeg's own log off the terminal. The FFmpeg reader and writer call it before
// their first use; it takes effect once a process.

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
