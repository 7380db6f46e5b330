/*
 * Converts quantize settings to and from a JSON object, with RecordReader supplying the default
 * for a key that is missing, null or mistyped.
 */
#include "core/model/QuantizeSettings.h"

#include <algorithm>
#include <cstdint>

#include "core/model/RecordCoding.h"

namespace cadrillo {

QuantizeSettings QuantizeSettings::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    QuantizeSettings s;
    if (auto label = r.optional<std::string>("grid")) s.grid = QuantizeGrid::named(*label);
    // A number out of range is clamped, not replaced by the default: -5 reads as 0, not 100.
    s.strength = std::clamp(r.get<double>("strength", 100), 0.0, 100.0);
    s.swing = std::clamp(r.get<double>("swing", 50), 0.0, 100.0);
    // Both are used by their magnitude, which the most negative value does not have.
    auto hasMagnitude = [](std::int64_t n) { return n != INT64_MIN; };
    s.range = r.get<std::int64_t>("range", 0, hasMagnitude);
    s.flam = r.get<std::int64_t>("flam", 0, hasMagnitude);
    s.smart = r.get("smart", false);
    return s;
}

JSONValue QuantizeSettings::toJSON() const {
    RecordWriter w;
    // Without a grid no key is written, and fromJSON reads its absence back as none.
    if (grid) w.set("grid", grid->label());
    w.set("strength", strength);
    w.set("swing", swing);
    w.set("range", range);
    w.set("flam", flam);
    w.set("smart", smart);
    return std::move(w).finish();
}

}  // namespace cadrillo
