// The lane, clip and session operations of the applier.

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/multitrack/DAWApplier.h"
#include "core/multitrack/DAWError.h"
#include "core/multitrack/DAWGrid.h"
#include "core/text/Unicode.h"

namespace cadrillo {

namespace {

// Volumes outside -60 to 6 dB are moved to the nearer end and not refused.
constexpr double lowestVolume = -60;
constexpr double highestVolume = 6;

// NaN would pass through unchanged, so callers test for a finite value first.
double clampedVolume(double db) {
    if (db <= lowestVolume) return lowestVolume;
    return std::min(db, highestVolume);
}

std::int64_t oneAbove(std::int64_t top) {
    return top < std::numeric_limits<std::int64_t>::max() ? top + 1 : top;
}

// The list's size is itself allowed and means the end: in a list of 4, -3 becomes 0 and 9 becomes
// 4.
template <class T>
std::size_t clampedIndex(std::int64_t index, const std::vector<T>& list) {
    return static_cast<std::size_t>(
        std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(list.size())));
}

}  // namespace

// The tests on the lane come first, then the lane goes in, then its clips, because addClip looks
// up the lane of each clip in the session. A clip that addClip refuses refuses the whole edit.
std::vector<DAWEdit> DAWApplier::apply(const DAWEdit::AddLane& edit) {
    if (session_.lanes.size() >= DAWSession::maxLanes) throw DAWError::tooMany();
    const DAWLane& lane = edit.lane;
    if (std::any_of(session_.lanes.begin(), session_.lanes.end(),
                    [&](const DAWLane& l) { return l.id == lane.id; }))
        throw DAWError::refused("That lane is already there.");
    if (lane.kind != DAWLaneKind::audio && !fits(lane.kind, lane.sound))
        throw DAWError::refused("That sound doesn't fit this kind of lane.");
    const bool clipsOnLane = std::all_of(edit.clips.begin(), edit.clips.end(),
                                         [&](const DAWClip& c) { return c.lane == lane.id; });
    // Without indexes the clips are appended; with them there must be exactly one for each clip.
    const bool indexesFit = !edit.clipIndexes || edit.clipIndexes->size() == edit.clips.size();
    if (!std::isfinite(lane.volumeDB) || !clipsOnLane || !indexesFit)
        throw DAWError::refused("That lane isn't valid.");

    DAWLane stored = lane;
    stored.volumeDB = clampedVolume(lane.volumeDB);
    session_.lanes.insert(session_.lanes.begin() +
                              static_cast<std::ptrdiff_t>(clampedIndex(edit.index, session_.lanes)),
                          std::move(stored));
    // Indexes in ascending order rebuild the old list. With clips a, b left and x, y taken from
    // places 1 and 3, inserting x at 1 gives a, x, b and then y at 3 gives a, x, b, y.
    for (std::size_t i = 0; i < edit.clips.size(); ++i)
        addClip(edit.clips[i],
                edit.clipIndexes ? std::optional((*edit.clipIndexes)[i]) : std::nullopt);
    return {DAWEdit::removeLane(lane.id)};
}

std::vector<DAWEdit> DAWApplier::apply(const DAWEdit::RemoveLane& edit) {
    const std::size_t index = laneIndex(edit.id);
    DAWLane lane = std::move(session_.lanes[index]);
    session_.lanes.erase(session_.lanes.begin() + static_cast<std::ptrdiff_t>(index));

    std::vector<DAWClip> removed;
    std::vector<std::int64_t> removedAt;
    std::vector<DAWClip> kept;
    // Records places in the list as it was before the removal, in ascending order, as the undo's
    // insertion needs them.
    for (std::size_t i = 0; i < session_.clips.size(); ++i) {
        if (session_.clips[i].lane == edit.id) {
            removed.push_back(std::move(session_.clips[i]));
            removedAt.push_back(static_cast<std::int64_t>(i));
        } else {
            kept.push_back(std::move(session_.clips[i]));
        }
    }
    session_.clips = std::move(kept);
    // Files of clips with a take are left in place; only notes and drum files are scheduled for
    // deletion.
    for (const auto& clip : removed)
        if (!clip.take) scheduleDelete(clip.file);
    // Undoing puts the lane and its clips back where they were, so overlapping clips
    // stack as before.
    return {DAWEdit::addLane(std::move(lane), static_cast<std::int64_t>(index), std::move(removed),
                             std::move(removedAt))};
}

// Works on a copy of the lane and stores it at the end, so a refused field leaves the session's
// lane as it was. The inverse holds only the fields this edit sets.
std::vector<DAWEdit> DAWApplier::apply(const DAWEdit::SetLane& edit) {
    const std::size_t index = laneIndex(edit.id);
    DAWLane lane = session_.lanes[index];
    const DAWLaneFields& f = edit.fields;
    DAWLaneFields before;

    if (f.name) {
        const std::string name(text::trimWhite(*f.name));
        if (name.empty()) throw DAWError::refused("A lane needs a name.");
        before.name = lane.name;
        lane.name = name;
    }
    if (f.sound) {
        if (lane.kind == DAWLaneKind::audio) throw DAWError::refused("An audio lane has no sound.");
        if (!fits(lane.kind, *f.sound))
            throw DAWError::refused("That sound doesn't fit this kind of lane.");
        before.sound = lane.sound;
        lane.setSound(*f.sound);
    }
    // Handled after the sound, so an edit that sets both has its kit tested against the new sound.
    if (f.kit) {
        if (lane.kind == DAWLaneKind::audio || !isDrumKit(lane.sound))
            throw DAWError::refused("Only a drum lane has a kit.");
        before.kit = lane.kit.value_or(KitMix{});
        if (f.kit->pieces.empty())
            lane.kit.reset();
        else
            lane.kit = f.kit;
    }
    if (f.volumeDB) {
        if (!std::isfinite(*f.volumeDB)) throw DAWError::refused("That volume isn't a number.");
        before.volumeDB = lane.volumeDB;
        lane.volumeDB = clampedVolume(*f.volumeDB);
    }
    if (f.eq) {
        before.eq = lane.eq.value_or(ChannelEQ{});
        const ChannelEQ eq = f.eq->clamped();
        // Tested after clamping; a flat EQ is stored as none, so a lane has one form for having no
        // EQ.
        if (eq.isFlat())
            lane.eq.reset();
        else
            lane.eq = eq;
    }
    if (f.pan) {
        if (!std::isfinite(*f.pan)) throw DAWError::refused("That pan isn't a number.");
        before.pan = lane.pan;
        // Pan is held between -1 and 1.
        lane.pan = *f.pan <= -1 ? -1.0 : std::min(*f.pan, 1.0);
    }
    if (f.input) {
        if (lane.kind != DAWLaneKind::audio)
            throw DAWError::refused("Only an audio lane records from an input.");
        if (!f.input->empty() && !DAWLane::isValidInput(*f.input))
            throw DAWError::refused("Pick one input or a pair of inputs.");
        // An unset field means no change, so a lane without an input is recorded as an empty list,
        // which the branch below turns back into none.
        before.input = lane.input.value_or(std::vector<std::int64_t>{});
        if (f.input->empty())
            lane.input.reset();
        else
            lane.input = f.input;
    }
    if (f.muted) {
        before.muted = lane.muted;
        lane.muted = *f.muted;
    }
    if (f.solo) {
        before.solo = lane.solo;
        lane.solo = *f.solo;
    }
    session_.lanes[index] = std::move(lane);
    return {DAWEdit::setLane(edit.id, std::move(before))};
}

// Shared by addLane, addClip and duplicateClip. The id, lane and file name are tested before the
// clip is placed, and the clip enters the list only after its file is settled.
DAWClip DAWApplier::addClip(const DAWClip& clip, std::optional<std::int64_t> index) {
    if (session_.clips.size() >= DAWSession::maxClips) throw DAWError::tooMany();
    if (std::any_of(session_.clips.begin(), session_.clips.end(),
                    [&](const DAWClip& c) { return c.id == clip.id; }))
        throw DAWError::refused("That clip is already there.");
    const DAWLane& lane = session_.lanes[laneIndex(clip.lane)];
    if (lane.kind == DAWLaneKind::audio) {
        if (!clip.take) throw DAWError::refused("An audio clip needs a take.");
        if (!DAWClip::isSafeAudioFileName(clip.file))
            throw DAWError::refused("That clip's file name isn't allowed.");
    } else if (clip.take || !fileFitsLane(clip.file, lane.kind)) {
        // A clip on an instrument or Drummer lane may not carry a take, and its file name must be
        // of the lane's kind.
        throw DAWError::refused("That clip's file name isn't allowed.");
    }
    DAWClip placed = placedClip(clip);
    if (lane.kind != DAWLaneKind::audio) {
        std::optional<std::string> content;
        bool readable = true;
        try {
            content = currentData(placed.file);
        } catch (const DAWError&) {
            // A file that is there but can't be read is left alone; the clip still comes.
            readable = false;
        }
        // Existing content is kept, which is how undo and duplicated clips retain theirs. The new
        // file is made from the placed clip, so a drum file gets its bars from the clamped length.
        // The override is set directly, as the name and the read have been tested above.
        if (readable && !content) overrides_[placed.file] = newClipFile(placed, lane, session_);
    }
    if (index)
        session_.clips.insert(session_.clips.begin() +
                                  static_cast<std::ptrdiff_t>(clampedIndex(*index, session_.clips)),
                              placed);
    else
        session_.clips.push_back(placed);
    return placed;
}

std::vector<DAWEdit> DAWApplier::apply(const DAWEdit::AddClip& edit) {
    addClip(edit.clip, edit.index);
    return {DAWEdit::removeClip(edit.clip.id)};
}

// The inverse carries the whole clip and its old index, so it returns to the same place in the
// list.
std::vector<DAWEdit> DAWApplier::apply(const DAWEdit::RemoveClip& edit) {
    const std::size_t index = clipIndex(edit.id);
    DAWClip clip = std::move(session_.clips[index]);
    session_.clips.erase(session_.clips.begin() + static_cast<std::ptrdiff_t>(index));
    if (!clip.take) scheduleDelete(clip.file);
    return {DAWEdit::addClip(std::move(clip), static_cast<std::int64_t>(index))};
}

// The fields are put on a copy, which placedClip tests and clamps as a whole, so a new start and
// length are judged together.
std::vector<DAWEdit> DAWApplier::apply(const DAWEdit::SetClip& edit) {
    const std::size_t index = clipIndex(edit.id);
    const DAWClip before = session_.clips[index];
    const DAWClipFields& f = edit.fields;
    if (f.lane) {
        const DAWLaneKind to = session_.lanes[laneIndex(*f.lane)].kind;
        const DAWLaneKind from = session_.lanes[laneIndex(before.lane)].kind;
        if (to != from) throw DAWError::refused("A clip can only move to a lane of the same kind.");
    }
    DAWClip clip = before;
    if (f.lane) clip.lane = *f.lane;
    if (f.start) clip.start = *f.start;
    if (f.length) clip.length = *f.length;
    if (f.offset) clip.offset = *f.offset;
    if (f.loops) clip.loops = *f.loops;
    // A given top wins. Otherwise a clip that gets a start or lane goes above all others: with
    // tops 0, 2 and 5 it gets 6, even if it was the one at 5. Changing only length, offset or
    // loops leaves the top alone.
    if (f.top)
        clip.top = *f.top;
    else if (f.start || f.lane)
        clip.top = oneAbove(topmost());
    clip = placedClip(std::move(clip));
    session_.clips[index] = clip;
    // Compares the clamped values. Start, lane and loops don't enter the bar count, so changing
    // them needs no refit.
    if (clip.length != before.length || clip.offset != before.offset) refitDrums(clip);

    DAWClipFields undo;
    if (f.lane) undo.lane = before.lane;
    if (f.start) undo.start = before.start;
    if (f.length) undo.length = before.length;
    if (f.offset) undo.offset = before.offset;
    if (f.loops) undo.loops = before.loops;
    // Recorded even if this edit didn't set it, because undoing a move would otherwise raise the
    // clip again.
    undo.top = before.top;
    return {DAWEdit::setClip(edit.id, undo)};
}

// Changes the working copy directly, so a refusal further down can leave it half changed. applyAll
// then drops the applier with its copy, and an applier that has thrown must not be used again.
std::vector<DAWEdit> DAWApplier::apply(const DAWEdit::SetSession& edit) {
    const DAWSessionFields& f = edit.fields;
    DAWSessionFields before;
    if (f.bpm) {
        before.bpm = session_.bpm;
        session_.bpm = tempoRange.clamped(*f.bpm);
    }
    // The outer optional says whether the loop changes, the inner one whether there is a loop; an
    // empty inner value clears it.
    if (f.loop) {
        if (const auto& range = *f.loop) {
            const double start = range->start.value(), end = range->end.value();
            if (!std::isfinite(start) || !std::isfinite(end) || !(start >= 0) || !(start < end))
                throw DAWError::refused("The loop needs an end after its start.");
        }
        before.loop = session_.loop;
        session_.loop = *f.loop;
    }
    if (f.timeSignature) {
        if (!f.timeSignature->isValid())
            throw DAWError::refused("That time signature isn't valid.");
        before.timeSignature = session_.timeSignature;
        session_.timeSignature = *f.timeSignature;
        // Clips keep their quarter-note positions, so a meter with shorter bars lowers the limit
        // and can refuse a session that fitted before.
        if (session_.end().value() > longestSession(session_.timeSignature).value() + 1e-9)
            throw DAWError::refused("A session can be at most 999 bars long.");
        // Copies: a refit refuses through the lane lookup, never changes the clip list.
        const std::vector<DAWClip> clips = session_.clips;
        // The drum files follow the new meter; refitDrums passes over the clips on other lanes.
        // Undo restores the old files first, so the refit it runs finds them in the old meter.
        for (const auto& clip : clips)
            refitDrums(clip);
    }
    return {DAWEdit::setSession(before)};
}

}  // namespace cadrillo
