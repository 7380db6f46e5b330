#include "platform/device/DeviceName.h"

#include <unistd.h>

#include <array>

namespace cadrillo {

std::string defaultDeviceName() {
    std::array<char, 256> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0 || name[0] == '\0')
        return "Linux computer";
    return std::string(name.data());
}

}  // namespace cadrillo
