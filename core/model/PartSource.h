#pragma once

// Where a part's notes were found: a take, which of its audio ("whole" or a stem's
// stored name) and the take's bar at which the part's position 0 lies (1 = bar one).

#include <cstdint>
#include <string>

#include "core/model/JSONValue.h"
#include "core/model/UUID.h"

namespace cadrillo {

struct PartSource {
    UUID take;
    std::string source;
    std::int64_t firstBar = 1;

    // All three keys are required; nothing else is read or kept (DecodingError).
    static PartSource fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const PartSource&, const PartSource&) = default;
};

}  // namespace cadrillo
