#pragma once

// What one multitrack clip file plays, read from a MIDI or drum file. The Drummer's
// generated notes are cached by their inputs, so a pattern is not generated again for
// every plan.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/model/PartNote.h"
#include "core/multitrack/DAWClipFiles.h"
#include "core/multitrack/DAWSession.h"
#include "core/multitrack/StampedCache.h"

namespace cadrillo {

struct DAWDrumsContent;

// The notes the Drummer generated for one pattern, kept by what they were generated from:
// the settings (with their seed), the bars and the meter.
using DAWDrummerHits = StampedCache<std::vector<PartNote>, 2000, FullCache::emptiedByNewKey>;

// What one clip file plays: its notes from the start of the clip's content, and for a drum
// file the Drummer's loudness as the notes' intensity.
struct DAWSource {
    std::vector<PartNote> notes;
    std::optional<std::int64_t> intensity;

    // The clip's source read without any cache: a drum file rendered by the Drummer in
    // its own meter (the session's when it has none), or the unmuted notes of every
    // track of a MIDI file. None when the file is missing, not allowed, unreadable or
    // does not read the way the lane needs. With `hits`, a Drummer pattern generated
    // before from the same settings, bars and meter is taken from there.
    static std::optional<DAWSource> read(const DAWClip& clip, bool onDrummerLane,
                                         const DAWSession& session, const DAWClipFiles& files,
                                         DAWDrummerHits* hits = nullptr);
    // What `hits` keeps a drum file's notes under: everything the Drummer reads of it.
    static std::string hitsKey(const DAWDrumsContent& content, TimeSignature meter);

    friend bool operator==(const DAWSource&, const DAWSource&) = default;
};

}  // namespace cadrillo
