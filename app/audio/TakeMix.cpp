/*
 * Turns a take, with its layers when wanted, into sources and those into the tracks a
 * MixedAudioReader mixes. The sources come from a plan made over the song's reconciled takes, each
 * with its own start and gain. The composition opens every file only to check and measure it, so
 * the tracks carry paths rather than open readers.
 */
#include "app/audio/TakeMix.h"

#include "core/analysis/AudioFileError.h"
#include "core/analysis/AudioFileOpening.h"
#include "core/analysis/TakeMixPlan.h"
#include "core/library/SongNode.h"
#include "core/model/TakeList.h"
#include "platform/audio/SystemAudioFileOpener.h"

namespace cadrillo {

TakeMix::Source TakeMix::Source::forTake(const Take& take, const SongNode& song, double gain) {
    return Source{song.takesFolder() / take.file, take.latencyOffset, gain};
}

std::vector<TakeMix::Source> TakeMix::sourcesFor(const Take& take, const SongNode& song,
                                                 bool layers) {
    const auto takes = TakeList::reconcile(song.meta.takes, song.takeFiles);
    std::vector<Source> sources;
    for (const auto& source : TakeMixPlan::make(take, takes, layers).sources)
        sources.push_back(Source{song.takesFolder() / source.file, source.fileStart, source.gain});
    return sources;
}

std::vector<MixedAudioReader::Track> TakeMix::composition() const {
    std::vector<MixedAudioReader::Track> tracks;
    SystemAudioFileOpener opener;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const auto& source = sources[i];
        std::unique_ptr<AudioFileReader> file;
        try {
            file = AudioFileOpening::open(source.url, opener);
        } catch (const AudioFileError&) {
            // Without its first source the mix has no point, so that failure is thrown, while a
            // later one only drops its layer. Other exceptions pass through from any source.
            if (i == 0) throw AudioFileError::corrupt(source.url.filename().string());
            continue;
        }
        if (file->channelCount() == 0) {
            if (i == 0) throw AudioFileError::corrupt(source.url.filename().string());
            continue;
        }
        // One signed start becomes two non-negative times: 0.15 reads from 0.15 s at mix time 0,
        // and -0.5 reads from 0 but enters 0.5 s into the mix.
        const double start = std::max(source.fileStart.value(), 0.0);
        const double duration = static_cast<double>(file->length().value()) / file->sampleRate();
        if (start >= duration) continue;
        tracks.push_back(MixedAudioReader::Track{source.url, Seconds(start),
                                                 Seconds(std::max(-source.fileStart.value(), 0.0)),
                                                 source.gain});
    }
    return tracks;
}

}  // namespace cadrillo
