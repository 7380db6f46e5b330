/*
 * Stores a waveform's peaks and duration as a JSON record; peaks are floats in memory and doubles
 * in the record.
 */
#include "core/analysis/Waveform.h"

#include "core/model/RecordCoding.h"

namespace cadrillo {

Waveform Waveform::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    Waveform w;
    for (double peak : r.require<std::vector<double>>("peaks"))
        w.peaks.push_back(static_cast<float>(peak));
    w.duration = r.require<Seconds>("duration");
    return w;
}

JSONValue Waveform::toJSON() const {
    RecordWriter w;
    // Widening a float to a double is exact, so no peak changes here.
    std::vector<double> written(peaks.begin(), peaks.end());
    w.set("peaks", written);
    w.set("duration", duration);
    return std::move(w).finish();
}

}  // namespace cadrillo
