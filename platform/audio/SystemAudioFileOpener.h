#pragma once

// The application's audio file reader: libsndfile for WAV, AIFF, CAF and MP3, FFmpeg for
// M4A and AAC. A file neither reads fails with the text of the library its extension
// belongs to.

#include "core/analysis/AudioFileReader.h"

namespace cadrillo {

class SystemAudioFileOpener : public AudioFileOpener {
  public:
    std::unique_ptr<AudioFileReader> openForReading(
        const std::filesystem::path& file) const override;
};

}  // namespace cadrillo
