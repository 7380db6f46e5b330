#pragma once

#include <string>

namespace cadrillo {

// The name this computer's saves carry in version history until the user sets one:
// the host name, or "Linux computer" when it cannot be read.
std::string defaultDeviceName();

}  // namespace cadrillo
