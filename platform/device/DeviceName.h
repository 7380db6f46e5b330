#pragma once

// The name this computer's saved versions are recorded under, taken from the user's
// settings or made once per installation and kept in the user's defaults.

#include <string>
#include <string_view>

namespace cadrillo {

class UserDefaults;

namespace DeviceName {

// The name the user gave this computer in Settings; may be missing or blank.
inline constexpr std::string_view nameKey = "deviceName";
// Four lower-case hexadecimal digits, made once per installation and kept.
inline constexpr std::string_view shortIDKey = "deviceShortID";

}  // namespace DeviceName

// The name under which this computer's saved versions are recorded: the user's name for
// it without spaces and tabs at either end (line breaks stay), else the default name.
std::string currentDeviceName(UserDefaults& defaults);

// "Computer " and the installation's short id, making and storing the id when there is
// none yet (or an empty one).
std::string defaultDeviceName(UserDefaults& defaults);

}  // namespace cadrillo
