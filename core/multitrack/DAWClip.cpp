/*
 * Maps positions between a clip and its source, and reads and writes clips as JSON. Reading is
 * strict about required keys and file names but forgiving about numbers, which are clamped into
 * range. Fields it does not know are kept in unknownFields and written back, so they survive a
 * load and save.
 */
#include "core/multitrack/DAWClip.h"

#include <algorithm>
#include <cmath>

#include "core/model/LibraryLayout.h"
#include "core/model/RecordCoding.h"

namespace cadrillo {

bool containsControlCharacter(std::string_view text) {
    // In UTF-8 every byte of a longer sequence is 0x80 or above.
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

DAWClip::DAWClip(UUID id, UUID lane, QuarterNotes start, QuarterNotes length, QuarterNotes offset,
                 std::int64_t loops, std::int64_t top, std::string file, std::optional<UUID> take)
    : id(id),
      lane(lane),
      start(start),
      length(length),
      offset(offset),
      loops(loops),
      top(top),
      file(std::move(file)),
      take(take) {}

// With start 4, length 4, offset 1 and 2 loops, session position 9 is 5 into the clip, 1 into the
// second pass, and so source position 2. The end is exclusive: position 12 gives none.
std::optional<QuarterNotes> DAWClip::sourcePosition(QuarterNotes at) const {
    // Must come before the fmod, which has no result for a zero length.
    if (length.value() <= 0) return std::nullopt;
    const double r = (at - start).value();
    if (r < 0 || r >= fullLength().value()) return std::nullopt;
    return QuarterNotes(std::fmod(r, length.value())) + offset;
}

// Not a full inverse of sourcePosition(): a source position heard in a later repeat maps back to
// the first pass. For start 4, length 4 and offset 1, source 2 gives 5, and source 7 is held at
// the pass's end, 8.
QuarterNotes DAWClip::sessionPosition(QuarterNotes source) const {
    return start + QuarterNotes(std::min(std::max((source - offset).value(), 0.0), length.value()));
}

namespace {

bool passesCommonNameRules(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find("..") == std::string_view::npos &&
           name.front() != '.' && !containsControlCharacter(name);
}

QuarterNotes clampedPosition(double v) {
    // NaN has to be caught here, as it would pass both the comparison and std::min. Infinity
    // becomes 0 too, not maxPosition.
    if (!std::isfinite(v) || v < 0) return QuarterNotes(0);
    return QuarterNotes(std::min(v, DAWClip::maxPosition));
}

}  // namespace

bool DAWClip::isSafeFileName(std::string_view name) {
    // The session file is excluded by name so that no clip can claim it as its own file.
    if (!passesCommonNameRules(name) || name == LibraryLayout::sessionFileName) return false;
    return LibraryLayout::isClipFileName(name);
}

bool DAWClip::isSafeAudioFileName(std::string_view name) {
    return passesCommonNameRules(name);
}

DAWClip DAWClip::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    DAWClip clip;
    clip.id = r.require<UUID>("id");
    clip.lane = r.require<UUID>("lane");
    clip.start = clampedPosition(r.require<double>("start"));
    clip.length = clampedPosition(r.require<double>("length"));
    // The rule for the file name depends on whether the clip plays a take.
    clip.take = r.requireIfPresent<UUID>("take");
    clip.file = r.require<std::string>("file");
    if (!(clip.take ? isSafeAudioFileName(clip.file) : isSafeFileName(clip.file)))
        throw DecodingError("Unsafe clip file name");
    clip.offset = clampedPosition(r.requireIfPresent<double>("offset").value_or(0));
    // A missing count means one pass; 0 or less becomes 1, which keeps fullLength() from
    // collapsing or turning negative.
    clip.loops = std::clamp<std::int64_t>(r.requireIfPresent<std::int64_t>("loops").value_or(1), 1,
                                          maxLoops);
    clip.top = std::max<std::int64_t>(r.requireIfPresent<std::int64_t>("top").value_or(0), 0);
    clip.unknownFields = r.unknownFields(ownKeys);
    return clip;
}

JSONValue DAWClip::toJSON() const {
    RecordWriter w;
    w.set("id", id);
    w.set("lane", lane);
    w.set("start", start);
    w.set("length", length);
    w.set("file", file);
    w.set("take", take);
    w.set("offset", offset);
    w.set("loops", loops);
    w.set("top", top);
    // Given the same ownKeys as the reader, so a key counts as known or unknown alike in both
    // directions.
    w.setUnknown(unknownFields, ownKeys);
    return std::move(w).finish();
}

}  // namespace cadrillo
