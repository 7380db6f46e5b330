/*
 * Runs a list of edits over a private copy of a session and gathers the result, its undo and the
 * pending clip files. applyAll sends each edit through apply to the overload for its type; those
 * overloads find lanes and clips by id, place clips with placedClip and change files through
 * replaceFile and scheduleDelete. Pending contents meet in overrides_, which currentData reads
 * before the source. Only after the last edit does changedFiles compare them with what is stored,
 * giving both the files to write and the edits that restore them.
 */
#include "core/multitrack/DAWApplier.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/multitrack/DAWDrumsContent.h"
#include "core/multitrack/DAWError.h"
#include "core/multitrack/DAWGrid.h"

namespace cadrillo {

// Stops at the first edit of another type, so it depends on applyAll putting the restoring writes
// ahead of the other inverse edits.
std::vector<DAWEdit::FileWrite> DAWApplyResult::restoringWrites() const {
    std::vector<DAWEdit::FileWrite> out;
    for (const auto& edit : inverse) {
        const auto* write = std::get_if<DAWEdit::FileWrite>(&edit.operation);
        if (!write) break;
        out.push_back(*write);
    }
    return out;
}

DAWApplyResult DAWApplier::applyAll(const std::vector<DAWEdit>& edits, const DAWSession& session,
                                    const DAWClipFiles& source, bool refuseFileWrites) {
    DAWApplier applier(session, source);
    std::vector<std::vector<DAWEdit>> inverses;
    inverses.reserve(edits.size());
    for (const auto& edit : edits) {
        if (refuseFileWrites && std::holds_alternative<DAWEdit::FileWrite>(edit.operation))
            throw DAWError::refused("That change can't be made from here.");
        inverses.push_back(applier.apply(edit));
    }
    // At the largest 64-bit value the revision stays where it is, as adding one would overflow.
    if (session.revision < std::numeric_limits<std::int64_t>::max())
        applier.session_.revision = session.revision + 1;
    else
        applier.session_.revision = session.revision;

    auto [files, restoring] = applier.changedFiles();
    DAWApplyResult result{std::move(applier.session_), std::move(restoring), std::move(files)};
    // The last edit is undone first, while the order inside one edit's inverse is kept: edits A, B
    // give the file writes, undo B, undo A. The writes lead so that an undo which adds a clip
    // finds its old file and doesn't make a new one.
    for (auto it = inverses.rbegin(); it != inverses.rend(); ++it)
        result.inverse.insert(result.inverse.end(), it->begin(), it->end());
    return result;
}

std::vector<DAWEdit> DAWApplier::apply(const DAWEdit& edit) {
    return std::visit([this](const auto& e) { return apply(e); }, edit.operation);
}

std::size_t DAWApplier::laneIndex(const UUID& id) const {
    const auto& lanes = session_.lanes;
    auto it =
        std::find_if(lanes.begin(), lanes.end(), [&](const DAWLane& l) { return l.id == id; });
    if (it == lanes.end()) throw DAWError::refused("That lane isn't in this session.");
    return static_cast<std::size_t>(it - lanes.begin());
}

std::size_t DAWApplier::clipIndex(const UUID& id) const {
    const auto& clips = session_.clips;
    auto it =
        std::find_if(clips.begin(), clips.end(), [&](const DAWClip& c) { return c.id == id; });
    if (it == clips.end()) throw DAWError::refused("That clip isn't in this session.");
    return static_cast<std::size_t>(it - clips.begin());
}

std::optional<std::string> DAWApplier::currentData(std::string_view file) const {
    // An entry holding no value is a pending delete and is returned as such, without asking the
    // source.
    if (auto it = overrides_.find(file); it != overrides_.end()) return it->second;
    try {
        return source_.readClipFile(file);
    } catch (const std::exception&) {
        throw DAWError::refused("This clip's file couldn't be read.");
    }
}

// Ignores pending changes and never throws for a failed read, unlike currentData.
std::optional<std::string> DAWApplier::storedData(std::string_view file) const {
    try {
        return source_.readClipFile(file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void DAWApplier::scheduleDelete(const std::string& file) {
    if (!DAWClip::isSafeFileName(file)) return;
    std::optional<std::string> content;
    try {
        content = currentData(file);
    } catch (const DAWError&) {
        return;
    }
    // A file without content gets no entry. One made earlier in the same list becomes a delete
    // here.
    if (content) overrides_[file] = std::nullopt;
}

// The read result is dropped; it is made for its refusal, which must come before the override is
// set, since a later read would find the override and no longer reach the source.
void DAWApplier::replaceFile(const std::string& file, std::optional<std::string> bytes) {
    if (!DAWClip::isSafeFileName(file)) throw DAWError::refused("That file name isn't allowed.");
    (void)currentData(file);
    overrides_[file] = std::move(bytes);
}

std::int64_t DAWApplier::topmost() const {
    std::int64_t top = 0;
    for (const auto& c : session_.clips)
        top = std::max(top, c.top);
    return top;
}

QuarterNotes DAWApplier::shortestLength() const {
    return DAWGrid::beatQuarters(session_.timeSignature) * 0.25;
}

QuarterNotes DAWApplier::longestSession(TimeSignature meter) const {
    return DAWGrid::barQuarters(meter) * 999.0;
}

// Finiteness is tested first because NaN would slip through the comparisons below. Clamping the
// start keeps the length: start -2 with length 4 becomes 0 to 4. The end is tested last, on the
// clamped values, with 1e-9 allowed for rounding.
DAWClip DAWApplier::placedClip(DAWClip clip) const {
    if (!std::isfinite(clip.start.value()) || !std::isfinite(clip.length.value()) ||
        !std::isfinite(clip.offset.value()))
        throw DAWError::refused("That position isn't a number.");
    if (clip.start.value() <= 0) clip.start = QuarterNotes(0);
    if (clip.length <= shortestLength()) clip.length = shortestLength();
    if (clip.offset.value() <= 0) clip.offset = QuarterNotes(0);
    const QuarterNotes limit = longestSession(session_.timeSignature);
    if (clip.offset > limit) throw DAWError::refused("That offset is too large.");
    clip.loops = std::clamp<std::int64_t>(clip.loops, 1, DAWClip::maxLoops);
    clip.top = std::max<std::int64_t>(clip.top, 0);
    if (clip.end().value() > limit.value() + 1e-9)
        throw DAWError::refused("A session can be at most 999 bars long.");
    return clip;
}

std::pair<DAWFileChanges, std::vector<DAWEdit>> DAWApplier::changedFiles() const {
    DAWFileChanges files;
    std::vector<DAWEdit> restoring;
    for (const auto& [name, pending] : overrides_) {
        auto stored = storedData(name);
        // A file made and deleted within the list has no value on both sides and drops out here.
        if (stored == pending) continue;
        files.emplace(name, pending);
        restoring.push_back(DAWEdit::fileWrite(name, std::move(stored)));
    }
    return {std::move(files), std::move(restoring)};
}

void DAWApplier::refitDrums(const DAWClip& clip) {
    const DAWLane& lane = session_.lanes[laneIndex(clip.lane)];
    if (lane.kind != DAWLaneKind::drummer) return;
    std::optional<std::string> bytes;
    // Looks up the override itself and not through currentData, so an unreadable file ends the
    // refit and doesn't refuse the list.
    if (auto it = overrides_.find(clip.file); it != overrides_.end())
        bytes = it->second;
    else
        bytes = storedData(clip.file);
    if (!bytes) return;
    auto content = DAWDrumsContent::read(*bytes);
    if (!content) return;
    const TimeSignature meter = session_.timeSignature;
    const std::int64_t bars = barsToEnd(meter.beats, meter.unit, clip.offset, clip.length);
    // A file that already fits is not rewritten, which keeps it out of the pending changes.
    if (bars == content->bars && content->meter == meter) return;
    content->bars = bars;
    replaceFile(clip.file, content->fileData(meter));
}

}  // namespace cadrillo
