#pragma once

// Lines for the system log, under the application's identifier. A line is made from a
// format whose "%@" stand for its arguments; an argument marked private is written as
// "<private>", so names and paths the user would not want kept there never reach it.

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace cadrillo::SystemLog {

// The identifier the lines are logged under.
inline constexpr std::string_view identifier = "app.cadrillo.Cadrillo";
// What a private argument is written as.
inline constexpr std::string_view redacted = "<private>";

enum class Level { error, notice, info, debug };

struct Argument {
    std::string text;
    bool isPrivate = false;

    static Argument publicValue(std::string_view text) { return {std::string(text), false}; }
    static Argument privateValue(std::string_view text) { return {std::string(text), true}; }
};

// The format with each "%@" replaced by the next argument; a "%@" without an argument
// stays as it is and arguments without a "%@" are dropped.
std::string format(std::string_view format, std::initializer_list<Argument> arguments);

// Writes the line at the level.
void write(Level level, std::string_view line);

// Where written lines go. Empty (the default) means the system log; tests put their
// own in place and take it out again. Any thread may write while it is in place.
using Sink = std::function<void(Level, std::string_view)>;
void setSink(Sink sink);

}  // namespace cadrillo::SystemLog
