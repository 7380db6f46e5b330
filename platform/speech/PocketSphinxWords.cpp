/*
 * Finds the words spoken in a run of samples and when each was said, using PocketSphinx. The
 * constructor loads the model once, and words() then decodes its samples as one utterance and
 * turns frame numbers into seconds. Calls on one object share its decoder, so they must not
 * overlap. Nothing is resampled, so the samples must already be mono at the model's rate.
 */
#include "platform/speech/PocketSphinxWords.h"

#include <pocketsphinx.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace cadrillo {

struct PocketSphinxWords::Decoder {
    cmd_ln_t* config = nullptr;
    ps_decoder_t* decoder = nullptr;
    double framesPerSecond = 100;

    // The decoder goes before the config it was built from. The null checks cover a load that
    // failed part way.
    ~Decoder() {
        if (decoder) ps_free(decoder);
        if (config) cmd_ln_free_r(config);
    }
};

namespace {

// "<s>", "<sil>", "[NOISE]" and the like are not words.
bool isFiller(const std::string& word) {
    return word.empty() || word.front() == '<' || word.front() == '[' || word.front() == '+';
}

// "read(2)" is the second pronunciation of "read".
std::string withoutVariant(std::string word) {
    // A word such as "(2)" becomes empty here, which isFiller then drops.
    if (auto open = word.find('('); open != std::string::npos && word.back() == ')')
        word.erase(open);
    return word;
}

}  // namespace

const std::filesystem::path& PocketSphinxWords::defaultModelFolder() {
    static const std::filesystem::path folder = "/usr/share/pocketsphinx/model/en-us";
    return folder;
}

PocketSphinxWords::PocketSphinxWords(const std::filesystem::path& modelFolder,
                                     const std::optional<std::filesystem::path>& languageModel)
    : decoder_(new Decoder) {
    const std::string hmm = (modelFolder / "en-us").string();
    const std::string lm = languageModel.value_or(modelFolder / "en-us.lm.bin").string();
    const std::string dict = (modelFolder / "cmudict-en-us.dict").string();
    // The destructor does not run when a constructor throws, so both failure paths delete the
    // decoder themselves.
    for (const auto& part : {hmm, lm, dict})
        if (!std::filesystem::exists(part)) {
            delete decoder_;
            throw std::runtime_error("The speech model is missing: " + part);
        }
    // Silence stays in: dropping it would shift every later word's frames.
    decoder_->config =
        cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(), "-dict",
                    dict.c_str(), "-remove_silence", "no", "-logfn", "/dev/null", nullptr);
    if (decoder_->config) decoder_->decoder = ps_init(decoder_->config);
    if (!decoder_->decoder) {
        delete decoder_;
        throw std::runtime_error("The speech model in " + modelFolder.string() + " did not load.");
    }
    decoder_->framesPerSecond = cmd_ln_int32_r(decoder_->config, "-frate");
}

PocketSphinxWords::~PocketSphinxWords() {
    delete decoder_;
}

std::vector<HeardWord> PocketSphinxWords::words(std::span<const float> samples) {
    std::vector<std::int16_t> pcm(samples.size());
    // Clamping first keeps the result within ±32767, so it fits 16 bits: 1.2 gives 32767 and 0.5
    // gives 16384.
    std::transform(samples.begin(), samples.end(), pcm.begin(), [](float x) {
        return static_cast<std::int16_t>(std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f));
    });
    ps_decoder_t* ps = decoder_->decoder;
    if (ps_start_utt(ps) < 0) throw std::runtime_error("The speech recogniser did not start.");
    if (ps_process_raw(ps, pcm.data(), pcm.size(), FALSE, TRUE) < 0) {
        // The utterance is closed before throwing, or the next call could not start one.
        ps_end_utt(ps);
        throw std::runtime_error("The speech recogniser failed on the audio.");
    }
    ps_end_utt(ps);
    std::vector<HeardWord> heard;
    // Stepping past the last segment frees the iterator; leaving the loop early would need
    // ps_seg_free.
    for (ps_seg_t* seg = ps_seg_iter(ps); seg; seg = ps_seg_next(seg)) {
        const std::string word = withoutVariant(ps_seg_word(seg));
        if (isFiller(word)) continue;
        int first = 0, last = 0;
        ps_seg_frames(seg, &first, &last);
        // The last frame is inclusive, hence the + 1: frames 30 to 54 at 100 per second run from
        // 0.30 to 0.55 s.
        heard.push_back({word, Seconds(first / decoder_->framesPerSecond),
                         Seconds((last + 1) / decoder_->framesPerSecond)});
    }
    return heard;
}

}  // namespace cadrillo
