#pragma once

// What the take list keeps of every take: its waveform overview and, when asked for,
// a first tempo estimate. Made in one pass over the take's file.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/analysis/AudioFileReader.h"
#include "core/analysis/TempoEstimate.h"
#include "core/analysis/Waveform.h"
#include "core/model/JSONValue.h"

namespace cadrillo {

struct TakeAnalysis {
    // Raised whenever what an analysis finds changes, so that cached ones are made again.
    static constexpr std::int64_t currentFormatVersion = 8;

    std::int64_t formatVersion = currentFormatVersion;
    Waveform waveform;
    std::optional<TempoEstimate> tempo;

    // Reads the whole file once. Throws AudioFileOpening::StillArriving for a file of 0
    // bytes, the opener's errors for a file that cannot be opened, AudioFileError for one
    // that cannot be decoded or whose audio makes no sense.
    static TakeAnalysis analyze(const std::filesystem::path& file, bool tempoWanted,
                                const AudioFileOpener& opener);

    // Strict: "formatVersion" and "waveform" are required; "tempo" may be missing or
    // null; anything mistyped fails the whole analysis (DecodingError).
    static TakeAnalysis fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const TakeAnalysis&, const TakeAnalysis&) = default;
};

}  // namespace cadrillo
