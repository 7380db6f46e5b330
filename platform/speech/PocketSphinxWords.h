#pragma once

// The words heard in speech, with their times: PocketSphinx and its US English model
// standing in for the platform's on-device recogniser.

#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "core/follow/HeardWord.h"

namespace cadrillo {

class PocketSphinxWords {
  public:
    static constexpr double sampleRate = 16000;
    static const std::filesystem::path& defaultModelFolder();

    // The folder holds the acoustic model "en-us", "en-us.lm.bin" and
    // "cmudict-en-us.dict"; a language model file given here (ARPA text or binary) is
    // searched instead of "en-us.lm.bin". Throws std::runtime_error when the model does
    // not load.
    explicit PocketSphinxWords(const std::filesystem::path& modelFolder = defaultModelFolder(),
                               const std::optional<std::filesystem::path>& languageModel = {});
    ~PocketSphinxWords();
    PocketSphinxWords(const PocketSphinxWords&) = delete;
    PocketSphinxWords& operator=(const PocketSphinxWords&) = delete;

    // Mono samples at 16 kHz in -1...1, decoded as one utterance; words in time order,
    // silences and noises left out.
    std::vector<HeardWord> words(std::span<const float> samples);

  private:
    struct Decoder;
    Decoder* decoder_;
};

}  // namespace cadrillo
