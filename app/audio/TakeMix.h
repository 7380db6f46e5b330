#pragma once

// A take with the earlier takes layered under it, each from its own file at its own start
// and gain; its composition is our own mix description, read as one 48 kHz stereo stream.

#include <filesystem>
#include <vector>

#include "core/model/Take.h"
#include "core/model/TimeUnits.h"
#include "platform/audio/MixedAudioReader.h"

namespace cadrillo {

struct SongNode;

struct TakeMix {
    struct Source {
        std::filesystem::path url;
        Seconds fileStart{0};  // the file's position at time 0 of the mix; may be negative
        double gain = 1;

        // The take alone, from its latency offset.
        static Source forTake(const Take& take, const SongNode& song, double gain);

        friend bool operator==(const Source&, const Source&) = default;
    };

    std::vector<Source> sources;

    // The take (reconciled with the song's files), then its layers when wanted.
    static std::vector<Source> sourcesFor(const Take& take, const SongNode& song, bool layers);

    // The tracks to mix: a source with a negative start begins that much into the mix;
    // later sources that are not audio or begin past their end are left out. Throws what
    // opening a file throws, and AudioFileError when the first source is not audio.
    std::vector<MixedAudioReader::Track> composition() const;
};

}  // namespace cadrillo
