#pragma once

// What following takes decides and hears without the application: whether a take is split
// first, how two recordings line up, the frames a take's chords are heard in, and how a
// follow's result goes into a take's record.

#include <filesystem>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

#include "core/analysis/NoteFrames.h"
#include "core/follow/ChordCandidate.h"
#include "core/follow/TakeAlign.h"
#include "core/library/SongNode.h"
#include "core/model/ChordSpan.h"
#include "core/model/LyricLineTiming.h"
#include "core/model/Take.h"

namespace cadrillo {

class TakeFollowChords {
  public:
    // From this score on, chords of another take move by the measured offset.
    static constexpr double offsetScoreTrusted = TakeAlign::minimumScore;

    // Whether a follow with `splitFirst` splits the take: a whole take with no stems.
    static bool shouldSplitFirst(const Take& take, const SongNode& song);
    // Where a moment of the first recording lies in the second, with the score of the
    // match; none when either cannot be read.
    static std::optional<TakeAlign::Alignment> measureOffset(const std::filesystem::path& first,
                                                             const std::filesystem::path& second);
    // The frames whose chords are heard (the sides of a wide stereo take when they fit the
    // candidates better) and the bass stem's frames. Throws the note finder's failures and
    // Cancelled.
    static std::pair<NoteFrames, std::optional<NoteFrames>> chordFrames(
        const std::filesystem::path& chords, const std::optional<std::filesystem::path>& bass,
        const std::vector<ChordCandidate>& candidates, std::stop_token stop = {});
    // The frames of a bass stem's channel mix. Throws as chordFrames does.
    static NoteFrames bassFrames(const std::filesystem::path& bass, std::stop_token stop = {});
    // The change of a take's record that stores a follow's result.
    static void mergeFollowed(Take& record, const std::vector<ChordSpan>& spans, const Take& found,
                              bool hasLyrics, const std::vector<LyricLineTiming>& timings);
    static void clearFollowedTimelines(Take& record);
};

}  // namespace cadrillo
