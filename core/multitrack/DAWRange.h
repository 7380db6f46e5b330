#pragma once

// A stretch of a session, such as its loop.

#include "core/model/JSONValue.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

struct DAWRange {
    QuarterNotes start{0};
    QuarterNotes end{0};

    // "start" and "end" are required numbers, taken unchanged (DecodingError otherwise).
    static DAWRange fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const DAWRange&, const DAWRange&) = default;
};

}  // namespace cadrillo
