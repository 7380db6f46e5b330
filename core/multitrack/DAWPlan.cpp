/*
 * Turns a session into a flat, time-ordered list of notes and audio pieces to play. For each clip,
 * build finds its lane, collects the clips lying over it, and lays out its passes with the covered
 * parts cut away. Note sources are fetched first through the source cache by the workers; audio
 * clips are matched to takes. Gains come last, because chord staging needs the sorted notes of a
 * whole lane. Clips whose source or take can't be had are listed by id, so one bad clip does not
 * stop the plan. laneGains works out lane volumes apart from the events.
 */
#include "core/multitrack/DAWPlan.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/model/FileNaming.h"
#include "core/model/RecordCoding.h"
#include "core/multitrack/DAWPlanWorkers.h"
#include "core/multitrack/DAWSourceCache.h"
#include "core/render/ChordStaging.h"

namespace cadrillo {

// The downbeat offset counts just for a take with a tempo. A latency of 0.05 s and a downbeat at
// 1.2 s give 1.25 s with a tempo and 0.05 s without one.
DAWTakeRef::DAWTakeRef(const Take& take)
    : id(take.id),
      file(take.file),
      fileStart(take.latencyOffset +
                (take.bpm ? take.downbeatOffset.value_or(Seconds(0)) : Seconds(0))) {}

DAWTakeRef DAWTakeRef::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    // The values fill the fields by position, so their order must follow the struct's.
    return {r.require<UUID>("id"), r.require<std::string>("file"), r.require<Seconds>("fileStart")};
}

JSONValue DAWTakeRef::toJSON() const {
    RecordWriter w;
    w.set("id", id);
    w.set("file", file);
    w.set("fileStart", fileStart);
    return std::move(w).finish();
}

DAWNoteEvent DAWNoteEvent::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    DAWNoteEvent e;
    e.lane = r.require<UUID>("lane");
    e.clip = r.require<UUID>("clip");
    e.at = r.require<QuarterNotes>("at");
    e.length = r.require<QuarterNotes>("length");
    e.pitch = r.require<std::uint8_t>("pitch");
    e.velocity = r.require<std::uint8_t>("velocity");
    e.gain = r.require<double>("gain");
    e.dampen = r.requireIfPresent<double>("dampen");
    e.pan = r.requireIfPresent<double>("pan");
    e.intensity = r.requireIfPresent<std::int64_t>("intensity");
    return e;
}

JSONValue DAWNoteEvent::toJSON() const {
    RecordWriter w;
    w.set("lane", lane);
    w.set("clip", clip);
    w.set("at", at);
    w.set("length", length);
    w.set("pitch", pitch);
    w.set("velocity", velocity);
    w.set("gain", gain);
    w.set("dampen", dampen);
    w.set("pan", pan);
    w.set("intensity", intensity);
    return std::move(w).finish();
}

DAWAudioEvent DAWAudioEvent::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    DAWAudioEvent e;
    e.lane = r.require<UUID>("lane");
    e.clip = r.require<UUID>("clip");
    e.take = r.require<UUID>("take");
    e.file = r.require<std::string>("file");
    e.at = r.require<QuarterNotes>("at");
    e.length = r.require<QuarterNotes>("length");
    e.from = r.require<QuarterNotes>("from");
    e.fileStart = r.require<Seconds>("fileStart");
    return e;
}

JSONValue DAWAudioEvent::toJSON() const {
    RecordWriter w;
    w.set("lane", lane);
    w.set("clip", clip);
    w.set("take", take);
    w.set("file", file);
    w.set("at", at);
    w.set("length", length);
    w.set("from", from);
    w.set("fileStart", fileStart);
    return std::move(w).finish();
}

DAWPlan DAWPlan::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    // Also filled by position, in the order of the plan's fields.
    return {r.require<std::vector<DAWNoteEvent>>("events"), r.require<QuarterNotes>("end"),
            r.require<std::vector<UUID>>("unreadableClips"),
            r.require<std::vector<DAWAudioEvent>>("audio"),
            r.require<std::vector<UUID>>("missingTakes")};
}

JSONValue DAWPlan::toJSON() const {
    RecordWriter w;
    w.set("events", events);
    w.set("end", end);
    w.set("unreadableClips", unreadableClips);
    w.set("audio", audio);
    w.set("missingTakes", missingTakes);
    return std::move(w).finish();
}

namespace {

// Slack in quarter notes for positions that come from sums and products of doubles. It keeps a
// note on an edge from being lost or played twice, and drops slivers of rounding.
constexpr double tolerance = 1e-9;
// A Drummer note sounds for a sixteenth whatever its stored length.
constexpr double drummerNoteLength = 0.25;

// A stretch of the timeline in quarter notes, its start included and its end not.
struct Range {
    double start;
    double end;
};

// The id decides when it matches a usable take; otherwise, also for a clip without a take id, the
// first usable take with the clip's file name is used.
const DAWTakeRef* findTake(const DAWClip& clip, const std::vector<DAWTakeRef>& takes) {
    // A take whose file name could step out of the takes folder is no take at all.
    const auto usable = [](const DAWTakeRef& t) { return FileNaming::isPlainComponent(t.file); };
    if (clip.take)
        for (const auto& t : takes)
            if (t.id == *clip.take && usable(t)) return &t;
    for (const auto& t : takes)
        if (t.file == clip.file && usable(t)) return &t;
    return nullptr;
}

// Emits the parts of each pass that no covering clip hides. A clip from 0 to 8 with a cover from 2
// to 4 gives the pieces 0 to 2 and 4 to 8; the second starts 4 quarters into the pass, plus the
// clip's offset.
void addAudioEvents(const DAWClip& clip, const DAWTakeRef& take, std::vector<Range> covering,
                    std::vector<DAWAudioEvent>& out) {
    // The walk below moves its cursor forward only, so the covers must come in order of their
    // starts.
    std::stable_sort(covering.begin(), covering.end(),
                     [](const Range& a, const Range& b) { return a.start < b.start; });
    const double length = clip.length.value();
    const auto emit = [&](double from, double to, double passStart) {
        // Also drops pieces of negative length, which arise when a cover starts before the cursor
        // or reaches past the end of the pass.
        if (to - from <= tolerance) return;
        out.push_back({clip.lane, clip.id, take.id, take.file, QuarterNotes(from),
                       QuarterNotes(to - from), QuarterNotes(from - passStart) + clip.offset,
                       take.fileStart});
    };
    // A loop count below 1 still plays one pass, here as in addNoteEvents and in the room counted
    // by build.
    for (std::int64_t k = 0; k < std::max<std::int64_t>(1, clip.loops); ++k) {
        const double s = clip.start.value() + length * static_cast<double>(k);
        const double e = s + length;
        // The cursor: what lies before it in this pass has been emitted or is covered.
        double c = s;
        for (const auto& r : covering) {
            if (!(c < r.end && r.start < e)) continue;
            emit(c, std::min(e, r.start), s);
            // The larger of the two, so a short cover inside a longer one does not pull the cursor
            // back.
            c = std::max(c, r.end);
        }
        emit(c, e, s);
    }
}

// The notes of the source that fall in one pass of the clip.
std::size_t playedNotes(const DAWClip& clip, const DAWSource& source) {
    const double length = clip.length.value();
    const double offset = clip.offset.value();
    return static_cast<std::size_t>(
        std::count_if(source.notes.begin(), source.notes.end(), [&](const PartNote& note) {
            const double ns = note.start.value();
            return offset - tolerance <= ns && ns < offset + length - tolerance;
        }));
}

// Lays out the source's notes for each pass. The start of a note decides whether it plays at all:
// one that starts under a cover is left out whole, even if it would outlast the cover.
void addNoteEvents(const DAWClip& clip, const DAWSource& source, bool drummer,
                   const std::vector<Range>& covering, std::vector<DAWNoteEvent>& out) {
    const double length = clip.length.value();
    const double offset = clip.offset.value();
    for (std::int64_t k = 0; k < std::max<std::int64_t>(1, clip.loops); ++k) {
        // Where position 0 of the source falls on the timeline in this pass. With start 16, length
        // 4 and offset 2 the second pass has its origin at 18, so a source note at 3 plays at 21.
        const double origin = clip.start.value() + length * static_cast<double>(k) - offset;
        for (const auto& note : source.notes) {
            const double ns = note.start.value();
            // The window takes in its start but not its end, so a note exactly on the seam of two
            // passes is played by one of them.
            if (!(offset - tolerance <= ns && ns < offset + length - tolerance)) continue;
            const double u = origin + ns;
            const bool covered = std::any_of(covering.begin(), covering.end(), [&](const Range& r) {
                return r.start - tolerance <= u && u < r.end - tolerance;
            });
            if (covered) continue;
            const double d = drummer ? drummerNoteLength : note.length.value();
            // The note is cut at the end of its pass, then below at the first cover that starts
            // after it: a note at 1 of length 4 under a cover from 3 keeps a length of 2.
            double end = origin + std::min(offset + length, ns + d);
            for (const auto& r : covering)
                if (r.start > u + tolerance) end = std::min(end, r.start);
            if (end - u <= tolerance) continue;
            // The gain keeps its default here; build sets chord gains and kit levels once the
            // events are sorted.
            DAWNoteEvent event;
            event.lane = clip.lane;
            event.clip = clip.id;
            event.at = QuarterNotes(u);
            event.length = QuarterNotes(end - u);
            event.pitch = note.pitch;
            event.velocity = note.velocity;
            event.intensity = source.intensity;
            out.push_back(event);
        }
    }
}

}  // namespace

DAWPlan DAWPlan::build(const DAWSession& session, const DAWClipFiles& files,
                       const std::vector<DAWTakeRef>& takes) {
    return build(session, files, takes, DAWSourceCache::shared());
}

DAWPlan DAWPlan::build(const DAWSession& session, const DAWClipFiles& files,
                       const std::vector<DAWTakeRef>& takes, DAWSourceCache& cache) {
    DAWPlan plan;
    // The clips of each lane with their places in the clip list.
    std::unordered_map<UUID, std::vector<std::size_t>> byLane;
    // Holds positions instead of pointers, as the position settles which of two clips with equal
    // tops lies above.
    for (std::size_t i = 0; i < session.clips.size(); ++i)
        byLane[session.clips[i].lane].push_back(i);
    // When two lanes share an id, the first one counts.
    std::unordered_map<UUID, const DAWLane*> lanes;
    for (const auto& lane : session.lanes)
        lanes.emplace(lane.id, &lane);
    // None for a clip on an unknown lane or without a positive length; written as a negated test
    // so that a NaN length fails too. Such clips give no events and are not reported.
    const auto laneOf = [&](const DAWClip& clip) -> const DAWLane* {
        const auto found = lanes.find(clip.lane);
        if (found == lanes.end() || !(clip.length.value() > 0)) return nullptr;
        return found->second;
    };

    // Clip files are read and Drummer patterns generated side by side, then laid out in
    // clip order as if one after the other.
    std::vector<std::size_t> reads;
    for (std::size_t i = 0; i < session.clips.size(); ++i)
        if (const DAWLane* lane = laneOf(session.clips[i]);
            lane && lane->kind != DAWLaneKind::audio)
            reads.push_back(i);
    // Sized before the workers start, and each writes to the slot of its own clip, so they share
    // no element and the vector does not move under them.
    std::vector<std::optional<DAWSource>> sources(session.clips.size());
    DAWPlanWorkers::shared().run(reads.size(), [&](std::size_t k) {
        const std::size_t i = reads[k];
        const DAWClip& clip = session.clips[i];
        // An empty result marks the clip as unreadable when the events are laid out below.
        sources[i] = cache.source(clip, laneOf(clip)->kind == DAWLaneKind::drummer, session, files);
    });

    // Room for each note the clips play, so the events are never moved as they grow.
    std::size_t room = 0;
    // Two passes of a clip with 10 playable notes count as 20.
    for (std::size_t i = 0; i < session.clips.size(); ++i)
        if (sources[i])
            room += playedNotes(session.clips[i], *sources[i]) *
                    static_cast<std::size_t>(std::max<std::int64_t>(1, session.clips[i].loops));
    plan.events.reserve(room);

    for (std::size_t i = 0; i < session.clips.size(); ++i) {
        const DAWClip& clip = session.clips[i];
        const DAWLane* found = laneOf(clip);
        if (!found) continue;
        const DAWLane& lane = *found;

        // What lies over this clip: other clips of the same lane with a higher top, or with an
        // equal top and a later place in the list. The tie rule puts one of two overlapping clips
        // above the other, so they don't hide each other.
        std::vector<Range> covering;
        for (std::size_t j : byLane[clip.lane]) {
            const DAWClip& other = session.clips[j];
            if (other.id == clip.id) continue;
            if (other.top > clip.top || (other.top == clip.top && j > i))
                covering.push_back({other.start.value(), other.end().value()});
        }

        if (lane.kind == DAWLaneKind::audio) {
            // The covers can be moved away, since this branch ends the clip's turn.
            if (const DAWTakeRef* take = findTake(clip, takes))
                addAudioEvents(clip, *take, std::move(covering), plan.audio);
            else
                plan.missingTakes.push_back(clip.id);
            continue;
        }
        const bool drummer = lane.kind == DAWLaneKind::drummer;
        if (const auto& source = sources[i])
            addNoteEvents(clip, *source, drummer, covering, plan.events);
        else
            plan.unreadableClips.push_back(clip.id);
    }

    // Events that tie on time, lane and pitch stay in clip order, so the result does not depend on
    // which worker finished first.
    std::stable_sort(plan.events.begin(), plan.events.end(),
                     [](const DAWNoteEvent& a, const DAWNoteEvent& b) {
                         if (a.at != b.at) return a.at < b.at;
                         // The bytes of two ids order as their texts do.
                         if (a.lane != b.lane) return a.lane < b.lane;
                         return a.pitch < b.pitch;
                     });
    std::stable_sort(plan.audio.begin(), plan.audio.end(),
                     [](const DAWAudioEvent& a, const DAWAudioEvent& b) {
                         if (a.at != b.at) return a.at < b.at;
                         return a.lane < b.lane;
                     });

    // Chords on melodic instrument lanes are softened, notes of a drum kit take its mix.
    const QuarterNotes window = ChordStaging::window(unrounded(session.bpm));
    // Filled from the sorted events, so the positions of each lane run in order of time when they
    // reach groupGains.
    std::unordered_map<UUID, std::vector<std::size_t>> chordLanes;
    for (std::size_t i = 0; i < plan.events.size(); ++i) {
        // Can't fail: events come from clips whose lane was found in this same map.
        const DAWLane& lane = *lanes.at(plan.events[i].lane);
        if (lane.kind == DAWLaneKind::instrument && !isDrumKit(lane.sound))
            chordLanes[lane.id].push_back(i);
    }
    for (const auto& [id, indexes] : chordLanes) {
        std::vector<QuarterNotes> starts;
        starts.reserve(indexes.size());
        for (auto i : indexes)
            starts.push_back(plan.events[i].at);
        const auto gains = ChordStaging::groupGains(starts, window);
        // The k-th gain belongs to the k-th start, and indexes leads back to its event.
        for (std::size_t k = 0; k < indexes.size() && k < gains.size(); ++k)
            plan.events[indexes[k]].gain = gains[k];
    }
    static const KitMix noKitMix;
    for (auto& event : plan.events) {
        const DAWLane& lane = *lanes.at(event.lane);
        // Goes by the sound and not by the kind of lane, so an instrument lane holding a drum kit
        // takes the mix too; the chord step has left that lane out.
        if (!isDrumKit(lane.sound)) continue;
        const KitMix::NoteMix mix = (lane.kit ? *lane.kit : noKitMix).noteMix(event.pitch);
        // Scales the gain, while dampen and pan are set just when they have an effect and
        // otherwise stay none.
        event.gain *= mix.level;
        if (mix.dampen > 0) event.dampen = mix.dampen;
        if (mix.pan != 0) event.pan = mix.pan;
    }
    // The end comes from the session, not from the last event, so silent or unreadable clips don't
    // change it here.
    plan.end = session.end();
    return plan;
}

// Linear gain for each lane id. Mute wins over solo, one soloed lane silences those that aren't,
// and a volume of -60 dB or less gives 0.
std::map<UUID, double> laneGains(const DAWSession& session) {
    const bool anySolo = std::any_of(session.lanes.begin(), session.lanes.end(),
                                     [](const DAWLane& l) { return l.solo; });
    std::map<UUID, double> gains;
    for (const auto& lane : session.lanes) {
        double gain = 0;
        if (!lane.muted && !(anySolo && !lane.solo) && lane.volumeDB > -60) {
            const double trim =
                lane.kind == DAWLaneKind::audio ? 0.0 : levelOffsetDecibels(lane.sound);
            // Decibels to amplitude: -20 dB in total gives 0.1, and 0 dB gives 1. The trim of the
            // preset is added first, and audio lanes have none.
            gain = std::pow(10.0, (lane.volumeDB + trim) / 20.0);
        }
        gains.insert_or_assign(lane.id, gain);
    }
    return gains;
}

}  // namespace cadrillo
