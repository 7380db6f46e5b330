/*
 * Turns recordings into the note frames and offsets that a follow needs, and puts a follow's
 * result into a take's record. Nothing is kept between calls: chordFrames and bassFrames load the
 * note model anew and read the audio through the same helper. Failures and cancels leave them as
 * exceptions, while measureOffset turns a failure into an empty result.
 */
#include "app/follow/TakeFollowChords.h"

#include <algorithm>
#include <cstdio>

#include "app/base/AppBundle.h"
#include "app/base/BackgroundTask.h"
#include "core/analysis/BeatFinder.h"
#include "core/analysis/NoteModelFrames.h"
#include "core/follow/ChordFollower.h"
#include "core/follow/FollowMerge.h"
#include "platform/audio/SystemAudioFileOpener.h"
#include "platform/log/SystemLog.h"
#include "platform/ml/NoteFinder.h"
#include "platform/ml/NoteTranscriptionModel.h"

namespace cadrillo {

namespace {

namespace fs = std::filesystem;

// The model's frames of the file's channel mix; unreadable when it gives no samples.
NoteFrames transcribedMix(const fs::path& file, NoteModelRunner& model,
                          const AudioFileOpener& opener, std::stop_token stop) {
    const auto samples = NoteFinder::readSamples(file, NoteFinder::Channels::mix, opener);
    if (!samples) throw NoteFinder::Unreadable(file.filename().string());
    return NoteModelFrames::transcribe(*samples, model, std::move(stop)).frames;
}

}  // namespace

bool TakeFollowChords::shouldSplitFirst(const Take& take, const SongNode& song) {
    // A stem is not split again, and a take that another one names in `stemOf` has its stems
    // already.
    if (take.stemOf) return false;
    const auto takes = song.takes();
    return std::none_of(takes.begin(), takes.end(),
                        [&](const Take& other) { return other.stemOf == take.id; });
}

std::optional<TakeAlign::Alignment> TakeFollowChords::measureOffset(const fs::path& first,
                                                                    const fs::path& second) {
    const SystemAudioFileOpener opener;
    std::optional<BeatFinder::Listening> a, b;
    try {
        a = BeatFinder::listen(first, false, std::nullopt, opener);
        b = BeatFinder::listen(second, false, std::nullopt, opener);
    } catch (const std::exception&) {
        // Having no measurement is an ordinary answer here: TakeFollowing then lines the chords up
        // beat by beat.
        return std::nullopt;
    }
    return TakeAlign::align(a->full, b->full, a->fullFPS, 60);
}

std::pair<NoteFrames, std::optional<NoteFrames>> TakeFollowChords::chordFrames(
    const fs::path& chords, const std::optional<fs::path>& bass,
    const std::vector<ChordCandidate>& candidates, std::stop_token stop) {
    const fs::path folder =
        AppBundle::expectedResourcesFolder() / NoteTranscriptionModel::resourceFolder;
    NoteTranscriptionModel model(folder);
    const SystemAudioFileOpener opener;
    std::optional<NoteFrames> bassFrames;
    // The same bass frames go into both fits below, so the two scores differ by the chord part
    // alone.
    if (bass) bassFrames = transcribedMix(*bass, model, opener, stop);
    NoteFrames whole = transcribedMix(chords, model, opener, stop);
    auto sideSamples = NoteFinder::readSamples(chords, NoteFinder::Channels::sides, opener);
    // Without side samples there is nothing to compare, and the mix is used.
    if (!sideSamples) return {std::move(whole), std::move(bassFrames)};
    // Stops here instead of starting another transcription for a follow that was called off.
    if (stop.stop_requested()) throw Cancelled();
    NoteFrames sides = NoteModelFrames::transcribe(*sideSamples, model, stop).frames;
    const float sidesFit = ChordFollower::fit(sides, bassFrames, candidates);
    const float wholeFit = ChordFollower::fit(whole, bassFrames, candidates);
    char line[96];
    std::snprintf(line, sizeof line, "Follow: chord part fit whole %.3f, sides %.3f",
                  static_cast<double>(wholeFit), static_cast<double>(sidesFit));
    SystemLog::write(SystemLog::Level::info, line);
    // The sides have to be strictly better. With 0.612 for both, or a fit that is not a number,
    // the comparison is false and the mix is returned.
    if (sidesFit > wholeFit) return {std::move(sides), std::move(bassFrames)};
    return {std::move(whole), std::move(bassFrames)};
}

NoteFrames TakeFollowChords::bassFrames(const fs::path& bass, std::stop_token stop) {
    NoteTranscriptionModel model(AppBundle::expectedResourcesFolder() /
                                 NoteTranscriptionModel::resourceFolder);
    return transcribedMix(bass, model, SystemAudioFileOpener(), std::move(stop));
}

void TakeFollowChords::mergeFollowed(Take& record, const std::vector<ChordSpan>& spans,
                                     const Take& found, bool hasLyrics,
                                     const std::vector<LyricLineTiming>& timings) {
    // `found` supplies the timelines from before this follow and `record` receives the merged
    // ones. Lyric timings are merged only when the song has lyrics and some were timed, so a
    // follow that heard no words leaves the earlier lyric timeline as it was.
    record.chordTimeline =
        FollowMerge::merge(spans, found.chordTimeline.value_or(std::vector<ChordSpan>{}));
    if (hasLyrics && !timings.empty())
        record.lyricTimeline = FollowMerge::mergeLyrics(
            timings, found.lyricTimeline.value_or(std::vector<LyricLineTiming>{}));
}

void TakeFollowChords::clearFollowedTimelines(Take& record) {
    // With both timelines reset the take looks like one that was never followed, which is why
    // TakeFollowing::clearFollowed marks it as tried first.
    record.chordTimeline.reset();
    record.lyricTimeline.reset();
}

}  // namespace cadrillo
