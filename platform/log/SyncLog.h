#pragma once

// The sync driver's and the move-in's lines in the system log: "sync: " and the
// format, each "%@" standing for an argument. Every argument is private (paths, names
// and error texts that may hold them), so the log keeps the fixed words only.

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/log/SystemLog.h"

namespace cadrillo {

inline constexpr std::string_view syncLogPrefix = "sync: ";

inline void syncLog(std::string_view format,
                    std::initializer_list<std::string_view> arguments = {}) {
    std::string line = std::string(syncLogPrefix) + std::string(format);
    // One argument at a time, each into the first "%@" still open; a redacted one
    // leaves no "%@" behind.
    for (const auto argument : arguments)
        line = SystemLog::format(line, {SystemLog::Argument::privateValue(argument)});
    SystemLog::write(SystemLog::Level::notice, line);
}

}  // namespace cadrillo
