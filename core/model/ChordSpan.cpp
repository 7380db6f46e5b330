/*
 * Reads and writes one chord span as JSON, rejecting bad values on reading, and hashes it over the
 * same five fields that are written.
 */
#include "core/model/ChordSpan.h"

#include "core/model/RecordCoding.h"
#include "core/model/UserError.h"

namespace cadrillo {

ChordSpan ChordSpan::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    ChordSpan span;
    span.start = Seconds(r.require<double>("start"));
    span.end = Seconds(r.require<double>("end"));
    span.chord = r.require<std::string>("chord");
    span.shape = r.optional<std::string>("shape");
    span.fixed = r.get("fixed", false);
    // Negated as a whole so that a NaN start or end fails too; a span whose start equals its end
    // is also refused.
    if (!(span.start >= Seconds(0) && span.start < span.end) || span.chord.empty())
        throw DecodingError("not a chord span");
    return span;
}

JSONValue ChordSpan::toJSON() const {
    return writeFields(RecordWriter{});
}

template <class Writer>
typename Writer::Result ChordSpan::writeFields(Writer w) const {
    w.set("start", start);
    w.set("end", end);
    w.set("chord", chord);
    w.set("shape", shape);
    // Left out when false, which is the default fromJSON gives for it.
    if (fixed) w.set("fixed", true);
    return std::move(w).finish();
}

template JSONValue ChordSpan::writeFields(RecordWriter) const;
template void ChordSpan::writeFields(RecordPrinter) const;

}  // namespace cadrillo

std::size_t std::hash<cadrillo::ChordSpan>::operator()(
    const cadrillo::ChordSpan& span) const noexcept {
    std::size_t h = std::hash<cadrillo::Seconds>{}(span.start);
    h = h * 31 + std::hash<cadrillo::Seconds>{}(span.end);
    h = h * 31 + std::hash<std::string>{}(span.chord);
    // The + 1 keeps an absent shape apart from a shape whose hash is 0.
    h = h * 31 + (span.shape ? std::hash<std::string>{}(*span.shape) + 1 : 0);
    return h * 31 + (span.fixed ? 1 : 0);
}
