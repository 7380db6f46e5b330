#pragma once

// One device signed in to the account.

#include <string>

#include "core/model/JSONValue.h"

namespace cadrillo {

struct CloudDevice {
    std::string id;
    std::string name;
    bool current = false;  // the device the request came from
    bool shared = false;

    static CloudDevice fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const CloudDevice&, const CloudDevice&) = default;
};

}  // namespace cadrillo
