#pragma once

// Reads the encoded sample files of sampled instruments with libsndfile (WAV, AIFF, CAF,
// FLAC and the other formats it knows), whole, as 32-bit floats.

#include "core/render/SampleFileReader.h"

namespace cadrillo {

class SndfileSampleFileReader : public SampleFileReader {
  public:
    // Throws std::runtime_error with libsndfile's message when the file does not read.
    SampleFileContents read(const std::filesystem::path& file) const override;
};

}  // namespace cadrillo
