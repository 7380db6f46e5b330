// The operations of the applier that copy, divide and rewrite clip files, and the files of
// new clips.

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/drums/DrumFile.h"
#include "core/model/LibraryLayout.h"
#include "core/multitrack/DAWApplier.h"
#include "core/multitrack/DAWDrumsContent.h"
#include "core/multitrack/DAWError.h"
#include "core/multitrack/DAWGrid.h"
#include "core/text/Unicode.h"

namespace cadrillo {

namespace {

std::string bytesOf(const std::vector<std::uint8_t>& data) {
    return std::string(data.begin(), data.end());
}

// Only the parser's own error becomes an empty result; any other exception passes through to the
// caller.
std::optional<MIDIFile> parsedMIDI(std::string_view bytes) {
    try {
        return MIDIFile::parse(bytes);
    } catch (const MIDIFile::Error&) {
        return std::nullopt;
    }
}

// Piece k of a split: the new id with its last byte raised by k and the byte before it by
// k / 256, each modulo 256 without carry, so the same split always gives the same ids.
UUID pieceID(UUID id, std::int64_t k) {
    // With a last byte of 250, k = 300 adds 44 and gives 294, stored as 38, and raises the byte
    // before it by 1.
    id.bytes[15] = static_cast<std::uint8_t>(id.bytes[15] + static_cast<std::uint8_t>(k % 256));
    id.bytes[14] =
        static_cast<std::uint8_t>(id.bytes[14] + static_cast<std::uint8_t>((k / 256) % 256));
    return id;
}

const char* const unreadableFile = "This clip's file couldn't be read.";

}  // namespace

// The name depends on nothing but the id and kind, so repeating an edit with the same id names the
// same file again.
std::string DAWApplier::copyFileName(const UUID& id, DAWLaneKind kind) {
    return LibraryLayout::clipFileName(text::asciiLowercased(id.text()),
                                       kind == DAWLaneKind::drummer);
}

// Audio bytes are accepted without a look at them; the other kinds are tested by really parsing
// the content.
bool DAWApplier::isReadable(std::string_view bytes, DAWLaneKind kind) {
    switch (kind) {
        case DAWLaneKind::audio:
            return true;
        case DAWLaneKind::instrument:
            return parsedMIDI(bytes).has_value();
        case DAWLaneKind::drummer:
            return DAWDrumsContent::read(bytes).has_value();
    }
    return false;
}

// Any kind but drummer is tested as a notes clip, audio included, so addClip asks this only for
// lanes that aren't audio.
bool DAWApplier::fileFitsLane(std::string_view file, DAWLaneKind kind) {
    if (!DAWClip::isSafeFileName(file)) return false;
    return LibraryLayout::isClipFileName(file, kind == DAWLaneKind::drummer);
}

// The given notes replace those of all tracks, so a caller that wants to keep existing notes must
// pass them in, as splitFiles does through allNotes. A file without tracks gets an empty first one
// to carry them.
std::string DAWApplier::notesFileData(const MIDIFile& file, std::vector<PartNote> notes) {
    MIDIFile out = file;
    MIDIFile::Track first = out.tracks.empty() ? MIDIFile::Track{} : out.tracks.front();
    first.notes = std::move(notes);
    // Spread as a part's file is, so a note inside a longer one of its pitch reads back whole.
    std::vector<MIDIFile::Track> tracks = MIDIFile::layered(std::move(first), out.ticksPerQuarter);
    // Starts at 1 because the layered tracks already stand for the old first track. The notes of
    // the others are cleared since they would otherwise be in the file twice.
    for (std::size_t i = 1; i < out.tracks.size(); ++i) {
        MIDIFile::Track& track = out.tracks[i];
        track.notes.clear();
        // A track left with nothing the first one lacks was one of its layers.
        const bool layer = track.controllers.empty() && track.name == tracks.front().name &&
                           track.channel == tracks.front().channel &&
                           track.program == tracks.front().program;
        if (!layer) tracks.push_back(std::move(track));
    }
    out.tracks = std::move(tracks);
    return bytesOf(out.encoded());
}

std::vector<PartNote> DAWApplier::allNotes(const MIDIFile& file) {
    std::vector<PartNote> notes;
    for (const auto& track : file.tracks)
        notes.insert(notes.end(), track.notes.begin(), track.notes.end());
    return notes;
}

// Gives an empty string for an audio lane, whose clips bring their own file. addClip passes the
// clip after placing it, so offset and length are already within limits.
std::string DAWApplier::newClipFile(const DAWClip& clip, const DAWLane& lane,
                                    const DAWSession& session) {
    if (lane.kind == DAWLaneKind::instrument) {
        MIDIFile file(noteTicksPerQuarter, std::nullopt, std::nullopt, {MIDIFile::Track{}});
        file.tracks.front().program = program(lane.sound);
        return bytesOf(file.encoded());
    }
    if (lane.kind != DAWLaneKind::drummer) return {};
    const TimeSignature meter = session.timeSignature;
    DrumPattern pattern;
    pattern.name = "A";
    // The same calculation as in refitDrums, so a new file starts with the bar count a later refit
    // would ask for.
    pattern.bars = barsToEnd(meter.beats, meter.unit, clip.offset, clip.length);
    DrummerSettings settings(DrummerStyle::rock, 1);
    // A drum file's tempo counts beats of its meter's unit, the session's quarter notes.
    settings.tempo = rounded(inMeterUnits(session.bpm, meter));
    pattern.drummer = settings;
    const DrumMachine machine({std::move(pattern)}, {"A"}, 0, 4, {});
    return DrumFile::write(machine, {}, meter);
}

// The split point counts from the start of the content, not of the session or the clip, so the
// caller adds the left clip's offset. For audio nothing is written, and both pieces go on using
// one file.
void DAWApplier::splitFiles(const DAWClip& left, const DAWClip& right, DAWLaneKind kind,
                            const std::string& bytes, QuarterNotes splitPoint) {
    if (kind == DAWLaneKind::drummer) {
        // Both pieces play the whole content; refitDrums then fits each file to its piece.
        replaceFile(right.file, bytes);
        return;
    }
    if (kind != DAWLaneKind::instrument) return;
    const auto parsed = parsedMIDI(bytes);
    if (!parsed) throw DAWError::refused(unreadableFile);
    std::vector<PartNote> before, after;
    for (PartNote note : allNotes(*parsed)) {
        // A note that crosses the cut is shortened and stays on the left only. With the cut at 4,
        // a note at 3 of length 2 keeps length 1, a note at 5 moves to 1 on the right, and a note
        // at exactly 4 starts the right piece at 0.
        if (note.start < splitPoint) {
            note.length = std::min(note.length, splitPoint - note.start);
            before.push_back(note);
        } else {
            note.start = note.start - splitPoint;
            after.push_back(note);
        }
    }
    replaceFile(left.file, notesFileData(*parsed, std::move(before)));
    replaceFile(right.file, notesFileData(*parsed, std::move(after)));
}

std::vector<DAWEdit> DAWApplier::apply(const DAWEdit::DuplicateClip& edit) {
    // A copy and not a reference, because addClip grows the clip list and could move its elements.
    const DAWClip source = session_.clips[clipIndex(edit.id)];
    const DAWLaneKind kind = session_.lanes[laneIndex(source.lane)].kind;
    if (std::any_of(session_.clips.begin(), session_.clips.end(),
                    [&](const DAWClip& c) { return c.id == edit.newID; }))
        throw DAWError::refused("That clip is already there.");
    if (edit.lane && session_.lanes[laneIndex(*edit.lane)].kind != kind)
        throw DAWError::refused("A clip can only go on a lane of the same kind.");

    DAWClip copy = source;
    copy.id = edit.newID;
    copy.start = edit.start;
    // One above the highest clip puts the copy on top; at the largest value it stays level,
    // without overflowing.
    copy.top = topmost() < std::numeric_limits<std::int64_t>::max() ? topmost() + 1 : topmost();
    copy.lane = edit.lane.value_or(source.lane);
    // An audio copy shares the source's file. Other kinds get a file of their own, so editing one
    // clip's content leaves the other alone. It must be pending before addClip runs, which would
    // otherwise make an empty one.
    if (kind != DAWLaneKind::audio) {
        copy.file = copyFileName(edit.newID, kind);
        if (auto content = currentData(source.file)) replaceFile(copy.file, std::move(content));
    }
    // A source without content gives the copy the file of a new clip here.
    addClip(copy, std::nullopt);
    return {DAWEdit::removeClip(edit.newID)};
}

// Cuts one pass of a clip in two, after turning its loops into separate clips. For a clip at 8 of
// length 4 with 3 loops, cut at 17, the passes start at 8, 12 and 16; the third is cut into 16 to
// 17 and 17 to 20, leaving four clips.
std::vector<DAWEdit> DAWApplier::apply(const DAWEdit::SplitClip& edit) {
    const std::size_t index = clipIndex(edit.id);
    const DAWClip clip = session_.clips[index];
    const DAWLaneKind kind = session_.lanes[laneIndex(clip.lane)].kind;
    const double at = edit.at.value();
    // The cut must lie strictly inside; a point on either edge is refused.
    if (!std::isfinite(at) || !(clip.start.value() < at) || !(at < clip.end().value()))
        throw DAWError::refused("Put the playhead inside the clip to split it.");
    const auto taken = [&](const UUID& id) {
        return std::any_of(session_.clips.begin(), session_.clips.end(),
                           [&](const DAWClip& c) { return c.id == id; });
    };
    if (taken(edit.newID)) throw DAWError::refused("That clip is already there.");
    // One clip with n loops ends up as n + 1 clips, so n are added to the present count.
    if (session_.clips.size() + static_cast<std::size_t>(clip.loops) > DAWSession::maxClips)
        throw DAWError::tooMany();
    std::string content;
    if (kind != DAWLaneKind::audio) {
        auto data = currentData(clip.file);
        if (!data || !isReadable(*data, kind)) throw DAWError::refused(unreadableFile);
        content = std::move(*data);
    }

    // A repeating clip is first unrolled into one clip per pass.
    std::vector<DAWClip> pieces;
    // The first pass keeps the clip's id and file, which lets the undo restore it with a plain
    // setClip.
    DAWClip first = clip;
    first.loops = 1;
    pieces.push_back(first);
    for (std::int64_t k = 1; k < clip.loops; ++k) {
        DAWClip piece = first;
        piece.id = pieceID(edit.newID, k);
        // Multiplied from the clip's start for each pass, so rounding errors don't add up along
        // the row.
        piece.start = clip.start + clip.length * static_cast<double>(k);
        if (taken(piece.id)) throw DAWError::refused("That clip is already there.");
        if (kind != DAWLaneKind::audio) {
            piece.file = copyFileName(piece.id, kind);
            replaceFile(piece.file, content);
        }
        pieces.push_back(std::move(piece));
    }

    // The pass that holds the cut, counted from 0. The upper bound matters when the division
    // rounds up to the loop count for a cut just before the end.
    const auto m = static_cast<std::size_t>(
        std::min<double>(static_cast<double>(clip.loops - 1),
                         std::floor((at - clip.start.value()) / clip.length.value())));
    // A reference into pieces, so nothing may be added to that vector from here on.
    DAWClip& left = pieces[m];
    const QuarterNotes d = edit.at - left.start;
    // This also refuses a cut on the border between two passes: it falls at the start of the later
    // one, where d is 0.
    if (d < shortestLength() || left.length - d < shortestLength())
        throw DAWError::refused("That would leave a piece too short.");
    DAWClip right = left;
    right.id = edit.newID;
    right.start = edit.at;
    // Needs the full length of the pass, so it must come before left.length is shortened.
    right.length = left.length - d;
    right.loops = 1;
    // An instrument piece gets a file whose notes are moved to begin at the cut, so its offset is
    // 0. The other kinds keep the whole content and start further into it.
    right.offset = kind == DAWLaneKind::instrument ? QuarterNotes(0) : left.offset + d;
    left.length = d;
    if (kind != DAWLaneKind::audio) {
        right.file = copyFileName(edit.newID, kind);
        splitFiles(left, right, kind, content, left.offset + d);
    }

    // The first pass stays at the old place in the list; the other passes follow at the end, and
    // the right piece comes last.
    session_.clips[index] = pieces[0];
    for (std::size_t k = 1; k < pieces.size(); ++k)
        session_.clips.push_back(pieces[k]);
    session_.clips.push_back(right);
    // Only the two cut pieces need a refit, as the other passes keep the offset and length of the
    // original clip.
    if (kind == DAWLaneKind::drummer) {
        refitDrums(left);
        refitDrums(right);
    }

    std::vector<DAWEdit> inverse{DAWEdit::removeClip(edit.newID)};
    for (std::size_t k = 1; k < pieces.size(); ++k)
        inverse.push_back(DAWEdit::removeClip(pieces[k].id));
    // The top is set explicitly, since setClip would raise a clip whose start changes without one.
    // Old file contents come back through the restoring writes of applyAll.
    DAWClipFields undo;
    undo.start = clip.start;
    undo.length = clip.length;
    undo.offset = clip.offset;
    undo.loops = clip.loops;
    undo.top = clip.top;
    inverse.push_back(DAWEdit::setClip(edit.id, undo));
    return inverse;
}

// Replaces all notes of the clip. Notes with a start or length that isn't finite are dropped
// without a message; the others are clamped, so a note at -0.5 of length 1 becomes 0 to 1.
std::vector<DAWEdit> DAWApplier::apply(const DAWEdit::SetNotes& edit) {
    const DAWClip clip = session_.clips[clipIndex(edit.clip)];
    if (session_.lanes[laneIndex(clip.lane)].kind != DAWLaneKind::instrument)
        throw DAWError::refused("Only Instrument clips have notes.");
    const auto data = currentData(clip.file);
    const auto parsed = data ? parsedMIDI(*data) : std::nullopt;
    if (!parsed) throw DAWError::refused(unreadableFile);
    constexpr double oneTick = 1.0 / noteTicksPerQuarter;
    std::vector<PartNote> kept;
    for (PartNote note : edit.notes) {
        if (!std::isfinite(note.start.value()) || !std::isfinite(note.length.value())) continue;
        if (note.start.value() <= 0) note.start = QuarterNotes(0);
        if (note.length.value() <= oneTick) note.length = QuarterNotes(oneTick);
        kept.push_back(note);
    }
    replaceFile(clip.file, notesFileData(*parsed, std::move(kept)));
    // No inverse edit is needed here: changedFiles adds the write that puts the old file back.
    return {};
}

std::vector<DAWEdit> DAWApplier::apply(const DAWEdit::SetDrummer& edit) {
    const DAWClip clip = session_.clips[clipIndex(edit.clip)];
    if (session_.lanes[laneIndex(clip.lane)].kind != DAWLaneKind::drummer)
        throw DAWError::refused("Only Drummer clips have Drummer settings.");
    const auto data = currentData(clip.file);
    auto content = data ? DAWDrumsContent::read(*data) : std::nullopt;
    if (!content) throw DAWError::refused(unreadableFile);
    DrummerSettings settings = edit.settings.applied(content->settings);
    // A new seed, or settings without a tempo, takes the tempo from the session; otherwise the
    // tempo in the settings stands, even if the session's has changed since.
    if (settings.seed != content->settings.seed || !settings.tempo)
        settings.tempo = rounded(inMeterUnits(session_.bpm, session_.timeSignature));
    content->settings = std::move(settings);
    replaceFile(clip.file, content->fileData(session_.timeSignature));
    return {};
}

// Data without a value deletes the file. The name test and the read in replaceFile apply to undo
// steps as well.
std::vector<DAWEdit> DAWApplier::apply(const DAWEdit::FileWrite& edit) {
    replaceFile(edit.file, edit.data);
    return {};
}

}  // namespace cadrillo
