/*
 * Works out the device name afresh on each call: the stored name if trimming leaves anything of
 * it, else the default, whose id is saved on first use.
 */
#include "platform/device/DeviceName.h"

#include "core/model/UUID.h"
#include "core/model/UserDefaults.h"
#include "core/text/Unicode.h"

namespace cadrillo {

std::string currentDeviceName(UserDefaults& defaults) {
    if (const auto stored = defaults.data(DeviceName::nameKey)) {
        const std::string_view name = text::trimSpaces(*stored);
        if (!name.empty()) return std::string(name);
    }
    return defaultDeviceName(defaults);
}

std::string defaultDeviceName(UserDefaults& defaults) {
    std::string shortID = defaults.data(DeviceName::shortIDKey).value_or("");
    if (shortID.empty()) {
        // A UUID's text has eight hexadecimal digits before its first hyphen, so the first four
        // characters are digits.
        shortID = text::asciiLowercased(UUID::random().text().substr(0, 4));
        defaults.setData(DeviceName::shortIDKey, shortID);
    }
    return "Computer " + shortID;
}

}  // namespace cadrillo
