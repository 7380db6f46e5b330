#include "platform/speech/WordListener.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "core/analysis/AudioFileOpening.h"
#include "core/analysis/MonoReading.h"
#include "core/follow/VoiceGate.h"

namespace cadrillo::WordListener {

namespace {

namespace fs = std::filesystem;

// The share of a history's probability left for words the lyrics never put after it.
constexpr double backoffShare = 0.2;

// One channel from the file's rate to the recogniser's, block by block.
class Resampler {
  public:
    explicit Resampler(double rate) {
        AVChannelLayout mono;
        av_channel_layout_default(&mono, 1);
        const int made = swr_alloc_set_opts2(
            &context_, &mono, AV_SAMPLE_FMT_FLT, static_cast<int>(PocketSphinxWords::sampleRate),
            &mono, AV_SAMPLE_FMT_FLT, static_cast<int>(std::lround(rate)), 0, nullptr);
        av_channel_layout_uninit(&mono);
        if (made < 0 || !context_ || swr_init(context_) < 0) {
            swr_free(&context_);
            throw Failure();
        }
    }
    ~Resampler() { swr_free(&context_); }
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // The block at the recogniser's rate; an empty input drains what the filter holds.
    std::span<const float> convert(std::span<const float> in) {
        out_.resize(
            static_cast<std::size_t>(swr_get_out_samples(context_, static_cast<int>(in.size()))) +
            16);
        const auto* source = reinterpret_cast<const std::uint8_t*>(in.data());
        auto* dest = reinterpret_cast<std::uint8_t*>(out_.data());
        const int n = swr_convert(context_, &dest, static_cast<int>(out_.size()),
                                  in.empty() ? nullptr : &source, static_cast<int>(in.size()));
        if (n < 0) throw Failure();
        return std::span<const float>(out_).first(static_cast<std::size_t>(n));
    }

  private:
    SwrContext* context_ = nullptr;
    std::vector<float> out_;
};

// A file made new for the text, which goes with its owner.
class TemporaryFile {
  public:
    TemporaryFile(const fs::path& path, const std::string& text) {
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) throw Failure();
        std::size_t written = 0;
        while (written < text.size()) {
            const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        if (::close(fd) != 0 || written != text.size()) {
            ::unlink(path.c_str());
            throw Failure();
        }
        path_ = path;
    }
    ~TemporaryFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

std::string logProbability(double p) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", std::log10(p));
    return text;
}

}  // namespace

std::vector<std::string> dictionaryWords(const std::string& line) {
    std::vector<std::string> out;
    std::string word;
    const auto endWord = [&] {
        while (!word.empty() && word.front() == '\'')
            word.erase(word.begin());
        while (!word.empty() && word.back() == '\'')
            word.pop_back();
        if (!word.empty()) out.push_back(word);
        word.clear();
    };
    for (const char c : line) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 'A' && u <= 'Z') {
            word += static_cast<char>(u - 'A' + 'a');
        } else if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '\'') {
            word += c;
        } else {
            endWord();
        }
    }
    endWord();
    return out;
}

std::string bigramModel(const std::vector<std::string>& lyricLines) {
    static const std::string start = "<s>", finish = "</s>";
    std::vector<std::vector<std::string>> lines;
    for (const auto& line : lyricLines)
        if (auto words = dictionaryWords(line); !words.empty()) lines.push_back(std::move(words));
    if (lines.empty()) return {};

    std::map<std::string, double> unigrams;
    std::map<std::string, std::map<std::string, double>> bigrams;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const auto& words = lines[l];
        bigrams[start][words.front()] += 1;
        for (std::size_t i = 0; i < words.size(); ++i) {
            unigrams[words[i]] += 1;
            if (i + 1 < words.size()) bigrams[words[i]][words[i + 1]] += 1;
        }
        bigrams[words.back()][finish] += 1;
        if (l + 1 < lines.size()) bigrams[words.back()][lines[l + 1].front()] += 1;
    }
    unigrams[finish] = static_cast<double>(lines.size());
    // Every word keeps some chance anywhere: add one to each count.
    double total = 0;
    for (const auto& [word, count] : unigrams)
        total += count + 1;
    std::map<std::string, double> single;
    for (const auto& [word, count] : unigrams)
        single[word] = (count + 1) / total;

    std::string unigramLines, bigramLines;
    std::size_t bigramCount = 0;
    const auto backoff = [&](const std::string& history) {
        const auto found = bigrams.find(history);
        if (found == bigrams.end()) return std::string("0.0000");
        double seen = 0;
        for (const auto& [word, count] : found->second)
            seen += single[word];
        return logProbability(backoffShare / std::max(1e-6, 1 - seen));
    };
    unigramLines += "-99.0000 " + start + " " + backoff(start) + "\n";
    for (const auto& [word, p] : single) {
        unigramLines += logProbability(p) + " " + word;
        if (word != finish) unigramLines += " " + backoff(word);
        unigramLines += "\n";
    }
    for (const auto& [history, next] : bigrams) {
        double sum = 0;
        for (const auto& [word, count] : next)
            sum += count;
        for (const auto& [word, count] : next) {
            bigramLines += logProbability((1 - backoffShare) * count / sum) + " " + history + " " +
                           word + "\n";
            ++bigramCount;
        }
    }
    return "\\data\\\nngram 1=" + std::to_string(single.size() + 1) +
           "\nngram 2=" + std::to_string(bigramCount) + "\n\n\\1-grams:\n" + unigramLines +
           "\n\\2-grams:\n" + bigramLines + "\n\\end\\\n";
}

std::vector<HeardWord> listen(const fs::path& file, const std::vector<std::string>& lyricLines,
                              const std::function<void()>& downloadNotice, std::stop_token stop,
                              const AudioFileOpener& opener, const fs::path& lyricsModel,
                              const fs::path& modelFolder) {
    (void)downloadNotice;  // nothing is ever downloaded
    MonoReading reading(file, opener);
    const std::string model = bigramModel(lyricLines);
    std::unique_ptr<PocketSphinxWords> recogniser;
    try {
        if (model.empty()) {
            recogniser = std::make_unique<PocketSphinxWords>(modelFolder);
        } else {
            // The decoder reads the model whole as it starts; the file can go then.
            const TemporaryFile arpa(lyricsModel, model);
            recogniser = std::make_unique<PocketSphinxWords>(modelFolder, arpa.path());
        }
    } catch (const Failure&) {
        throw;
    } catch (const std::exception&) {
        throw Failure();
    }
    // The take at the recogniser's rate, block by block.
    Resampler resampler(reading.sampleRate());
    std::vector<float> audio;
    reading.read([&](std::span<const float> block) {
        if (stop.stop_requested()) throw Cancelled();
        const auto converted = resampler.convert(block);
        audio.insert(audio.end(), converted.begin(), converted.end());
    });
    const auto rest = resampler.convert({});
    audio.insert(audio.end(), rest.begin(), rest.end());
    // Nothing sounds at 16 bits: the recogniser, normalising by the take's level, would
    // make words of pure silence.
    const bool silent = std::all_of(audio.begin(), audio.end(),
                                    [](float x) { return std::abs(x) < 0.5f / 32767.0f; });
    if (silent) return {};
    // Held to a lyric language model, the recogniser finds lyric words in what the band
    // plays alone: it hears the take quietened where no voice sounds, and only words where
    // one does count.
    const auto voiced =
        VoiceGate::voicedFrames(VoiceGate::presence(audio, PocketSphinxWords::sampleRate));
    VoiceGate::quietenUnvoiced(audio, PocketSphinxWords::sampleRate, voiced);
    // One utterance: the recogniser normalises the take's level over all of it, which
    // hears sung lines far better than adapting block by block.
    const auto heard = recogniser->words(audio);
    if (stop.stop_requested()) throw Cancelled();
    return VoiceGate::voicedWords(heard, voiced);
}

}  // namespace cadrillo::WordListener
