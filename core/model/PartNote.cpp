/*
 * Puts notes on the tick grid, reads and writes them as JSON, and hashes them. PartExtras::split()
 * rounds every note before saving, so that the starts in its timing records lie on the grid.
 */
#include "core/model/PartNote.h"

#include <algorithm>
#include <cmath>

#include "core/model/RecordCoding.h"
#include "core/model/UserError.h"

namespace cadrillo {

namespace {

constexpr double T = noteTicksPerQuarter;

// Whole ticks, halves away from zero. Kept in double: a note far beyond the range of
// a MIDI file still rounds without overflowing.
double ticks(QuarterNotes q) {
    return std::round(q.value() * T);
}

}  // namespace

PartNote PartNote::roundedToTicks() const {
    PartNote out = *this;
    double startTick = std::max(ticks(start), 0.0);
    // The end is rounded from the unrounded start and length, so it does not drift. In ticks,
    // start 10.4 and length 5.3 give start 10, end 16 and length 6, where rounding the length
    // alone would give 5.
    double endTick = ticks(start + length);
    // A start before 0 was moved to 0, which shortens the note; one that ends before 0 still gets
    // one tick.
    double lengthTicks = std::max(endTick - startTick, 1.0);
    out.start = QuarterNotes(startTick / T);
    out.length = QuarterNotes(lengthTicks / T);
    if (quantizeOffset) {
        // Rounds the played position and measures the offset anew from the rounded start: 10.4
        // with offset 2.3 plays at 13, so the offset becomes 3. The played tick may be negative.
        double playedTick = ticks(start + *quantizeOffset);
        out.quantizeOffset = playedTick == startTick
                                 ? std::nullopt
                                 : std::optional<QuarterNotes>((playedTick - startTick) / T);
    }
    if (gateOffset) {
        // Likewise for the played length, at least one tick: 5.3 with offset -1.5 gives 4, and
        // against the length of 6 the offset becomes -2.
        double playedTicks = std::max(ticks(length + *gateOffset), 1.0);
        out.gateOffset = playedTicks == lengthTicks
                             ? std::nullopt
                             : std::optional<QuarterNotes>((playedTicks - lengthTicks) / T);
    }
    return out;
}

PartNote PartNote::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    PartNote note;
    note.pitch = r.require<std::uint8_t>("pitch");
    note.start = QuarterNotes(r.require<double>("start"));
    note.length = QuarterNotes(r.require<double>("length"));
    if (r.value("velocity")) note.velocity = r.require<std::uint8_t>("velocity");
    if (r.value("muted")) note.muted = r.require<bool>("muted");
    // Unlike the keys above, an offset of the wrong type is dropped and the note kept.
    note.quantizeOffset = std::optional<QuarterNotes>(r.optional<double>("quantizeOffset"));
    note.gateOffset = std::optional<QuarterNotes>(r.optional<double>("gateOffset"));
    note.velocityOffset = r.optional<std::int64_t>("velocityOffset");
    note.pitchOffset = r.optional<std::int64_t>("pitchOffset");
    return note;
}

JSONValue PartNote::toJSON() const {
    RecordWriter w;
    w.set("pitch", pitch);
    w.set("start", start);
    w.set("length", length);
    w.set("velocity", velocity);
    if (muted) w.set("muted", true);
    w.set("quantizeOffset", quantizeOffset);
    w.set("gateOffset", gateOffset);
    w.set("velocityOffset", velocityOffset);
    w.set("pitchOffset", pitchOffset);
    return std::move(w).finish();
}

}  // namespace cadrillo

namespace {

// The result depends on the order of the calls, so equal values in different fields, such as start
// and length swapped, generally hash apart.
void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

std::size_t realHash(double value) {
    // Adding zero turns -0.0 into +0.0 and leaves every other value as it is.
    return std::hash<double>{}(value + 0.0);
}

template <typename T, typename F>
void combineOptional(std::size_t& seed, const std::optional<T>& value, F&& hashValue) {
    // Hashing the presence first tells a missing offset from one of 0.
    combine(seed, value.has_value());
    if (value) combine(seed, hashValue(*value));
}

}  // namespace

std::size_t std::hash<cadrillo::PartNote>::operator()(
    const cadrillo::PartNote& note) const noexcept {
    using cadrillo::QuarterNotes;
    std::size_t seed = 0;
    combine(seed, note.pitch);
    combine(seed, realHash(note.start.value()));
    combine(seed, realHash(note.length.value()));
    combine(seed, note.velocity);
    combine(seed, note.muted);
    const auto quarters = [](QuarterNotes q) { return realHash(q.value()); };
    const auto whole = [](std::int64_t n) { return std::hash<std::int64_t>{}(n); };
    combineOptional(seed, note.quantizeOffset, quarters);
    combineOptional(seed, note.gateOffset, quarters);
    combineOptional(seed, note.velocityOffset, whole);
    combineOptional(seed, note.pitchOffset, whole);
    return seed;
}
