#include "platform/ml/StemSeparator.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "core/analysis/AudioFileOpening.h"
#include "core/analysis/StemChunker.h"
#include "core/library/Parallel.h"
#include "core/model/EnumCoding.h"
#include "platform/audio/AACFileWriter.h"
#include "platform/ml/Resampling.h"

namespace cadrillo::StemSeparator {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t segment = StemModelRunner::segment;

// What a stem file's encoder waits on: how far its samples are final, as the segments are
// put together.
class FinalSamples {
  public:
    // The samples below `end` are final.
    void publish(std::size_t end) {
        {
            const std::scoped_lock lock(mutex_);
            ready_ = end;
        }
        changed_.notify_all();
    }
    // No more samples come: the split failed.
    void abandon() {
        {
            const std::scoped_lock lock(mutex_);
            abandoned_ = true;
        }
        changed_.notify_all();
    }
    // Waits until the samples below `end` are final; false when abandoned.
    bool waitFor(std::size_t end) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return abandoned_ || ready_ >= end; });
        return !abandoned_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t ready_ = 0;
    bool abandoned_ = false;
};

// Thrown through the encoder when its samples will never come.
struct Abandoned {};

// Two channels of samples read as a 44.1 kHz file, for the AAC writer; with `final`, each
// read waits until the samples it returns are final.
class StereoReader : public AudioFileReader {
  public:
    StereoReader(std::span<const float> left, std::span<const float> right,
                 FinalSamples* final = nullptr)
        : channels_{left, right}, final_(final) {}
    double sampleRate() const override { return StemSeparator::sampleRate; }
    std::size_t channelCount() const override { return 2; }
    SampleFrames length() const override {
        return SampleFrames(static_cast<std::int64_t>(channels_[0].size()));
    }
    SampleFrames position() const override { return SampleFrames(static_cast<std::int64_t>(at_)); }
    void seek(SampleFrames frame) override {
        at_ = std::min(channels_[0].size(),
                       static_cast<std::size_t>(std::max<std::int64_t>(0, frame.value())));
    }
    std::size_t read(AudioBlock& block) override {
        const std::size_t n = std::min(block.capacity(), channels_[0].size() - at_);
        if (final_ && !final_->waitFor(at_ + n)) throw Abandoned();
        for (std::size_t c = 0; c < 2; ++c)
            std::copy_n(channels_[c].begin() + static_cast<std::ptrdiff_t>(at_), n,
                        block.channel(c).begin());
        at_ += n;
        block.setFrameLength(n);
        return n;
    }

  private:
    std::array<std::span<const float>, 2> channels_;
    FinalSamples* final_;
    std::size_t at_ = 0;
};

void writeStem(std::span<const float> left, std::span<const float> right, const fs::path& file,
               FinalSamples* final) {
    if (left.size() != right.size() || left.empty()) throw BadOutput();
    StereoReader reader(left, right, final);
    AACFileWriter::write(reader, file, bitRate);
}

// The stem files, each encoded on a thread of its own as its samples become final, while
// later segments are still being separated. Abandoned and waited for when dropped before
// every file is done.
class Encoders {
  public:
    Encoders(const std::vector<Stereo>& stems, const std::vector<fs::path>& files)
        : failures_(files.size()) {
        try {
            for (std::size_t g = 0; g < files.size(); ++g)
                threads_.emplace_back([this, &stem = stems[g], &file = files[g], g] {
                    try {
                        writeStem(stem.left, stem.right, file, &final_);
                    } catch (const Abandoned&) {
                    } catch (...) {
                        const std::scoped_lock lock(mutex_);
                        failures_[g] = std::current_exception();
                    }
                });
        } catch (...) {
            stop();
            throw;
        }
    }
    Encoders(const Encoders&) = delete;
    Encoders& operator=(const Encoders&) = delete;
    ~Encoders() { stop(); }

    void publish(std::size_t end) { final_.publish(end); }
    // Throws the error of the first file, in their order, whose encoder failed.
    void throwFailure() {
        std::exception_ptr failure;
        {
            const std::scoped_lock lock(mutex_);
            for (const auto& f : failures_)
                if (f && !failure) failure = f;
        }
        if (failure) std::rethrow_exception(failure);
    }
    // Waits for every file, its samples all published; throws as throwFailure.
    void finish() {
        for (auto& t : threads_)
            if (t.joinable()) t.join();
        throwFailure();
    }

  private:
    void stop() {
        final_.abandon();
        for (auto& t : threads_)
            if (t.joinable()) t.join();
    }

    FinalSamples final_;
    std::mutex mutex_;
    std::vector<std::exception_ptr> failures_;
    std::vector<std::thread> threads_;
};

// Divides the samples of a channel from `from` to `to` by the chunker's totals, as
// StemChunker::finish does for all of them.
void finishPart(const StemChunker& chunker, std::vector<float>& channel, std::size_t from,
                std::size_t to) {
    const auto& totals = chunker.totals();
    for (std::size_t i = from; i < to; ++i)
        channel[i] /= totals[i];
}

void normalise(std::span<const float> in, Statistics s, std::span<float> out) {
    const float scale = 1.0f / (s.deviation + deviationGuard);
    for (std::size_t i = 0; i < in.size(); ++i)
        out[i] = (in[i] - s.mean) * scale;
}

}  // namespace

Stereo readAudio(const fs::path& file, const AudioFileOpener& opener) {
    const std::string name = file.filename().string();
    try {
        auto reader = AudioFileOpening::open(file, opener);
        const std::int64_t frames = reader->length().value();
        const std::size_t count = reader->channelCount();
        if (frames < 1 || count == 0) throw Unreadable(name);
        std::vector<std::vector<float>> data(count);
        for (auto& c : data)
            c.reserve(static_cast<std::size_t>(frames));
        AudioBlock block(count);
        while (const std::size_t n = reader->read(block))
            for (std::size_t c = 0; c < count; ++c)
                data[c].insert(data[c].end(), block.channel(c).begin(),
                               block.channel(c).begin() + static_cast<std::ptrdiff_t>(n));
        if (data[0].empty()) throw Unreadable(name);
        auto converted = Resampling::convert(data, reader->sampleRate(), sampleRate,
                                             static_cast<int>(std::min<std::size_t>(count, 2)));
        if (converted.empty() || converted[0].empty()) throw Unreadable(name);
        Stereo out;
        out.left = std::move(converted[0]);
        out.right = converted.size() > 1 ? std::move(converted[1]) : out.left;
        return out;
    } catch (const Unreadable&) {
        throw;
    } catch (const std::exception&) {
        throw Unreadable(name);
    }
}

Statistics meanAndDeviation(std::span<const float> values) {
    Statistics out;
    if (values.empty()) return out;
    double sum = 0;
    for (const float v : values)
        sum += v;
    out.mean = static_cast<float>(sum / static_cast<double>(values.size()));
    double squares = 0;
    for (const float v : values) {
        const double d = v - out.mean;
        squares += d * d;
    }
    const double divisor = std::max<double>(1, static_cast<double>(values.size()) - 1);
    out.deviation = static_cast<float>(std::sqrt(squares / divisor));
    return out;
}

SegmentResult runChunk(std::span<const float> left, std::span<const float> right,
                       StemModelRunner& model, const StemSpectrogram& spectrogram,
                       const std::array<bool, StemModelRunner::sources>& wanted) {
    StemModelOutput answer;
    return runChunk(left, right, model, spectrogram, wanted, answer);
}

SegmentResult runChunk(std::span<const float> left, std::span<const float> right,
                       StemModelRunner& model, const StemSpectrogram& spectrogram,
                       const std::array<bool, StemModelRunner::sources>& wanted,
                       StemModelOutput& output) {
    // Both channels' spectra straight into the model's input planes, side by side.
    const std::int64_t frames = StemSpectrogram::framesOf(static_cast<std::int64_t>(left.size()));
    const auto plane = static_cast<std::size_t>(StemSpectrogram::bins * frames);
    std::vector<float> planes(4 * plane);
    Parallel::forEachOnCores(2, [&](std::size_t c) {
        const std::span all(planes);
        spectrogram.forward(c ? right : left, all.subspan(2 * c * plane, plane),
                            all.subspan((2 * c + 1) * plane, plane));
    });
    const auto planesStats = meanAndDeviation(planes);
    normalise(planes, planesStats, planes);

    std::vector<float> wave(left.begin(), left.end());
    wave.insert(wave.end(), right.begin(), right.end());
    const auto waveStats = meanAndDeviation(wave);
    normalise(wave, waveStats, wave);

    model.runInto(planes, wave, output);
    if (static_cast<std::int64_t>(output.spectrogram.size()) !=
            StemModelRunner::sources * 4 * StemSpectrogram::bins * frames ||
        static_cast<std::int64_t>(output.wave.size()) != StemModelRunner::sources * 2 * segment)
        throw BadOutput();

    // Every wanted source's channels back into samples side by side.
    std::vector<std::pair<std::size_t, std::size_t>> jobs;
    for (std::size_t i = 0; i < wanted.size(); ++i)
        if (wanted[i]) jobs.emplace_back(i, 0), jobs.emplace_back(i, 1);
    std::vector<std::vector<float>> samples(jobs.size());
    Parallel::forEachOnCores(jobs.size(), [&](std::size_t job) {
        const auto [i, c] = jobs[job];
        // Back to the take's scale in place: the answer is only read once.
        const std::span real(output.spectrogram.data() + (4 * i + 2 * c) * plane, plane);
        const std::span imag(real.data() + plane, plane);
        for (std::size_t j = 0; j < plane; ++j) {
            real[j] = real[j] * planesStats.deviation + planesStats.mean;
            imag[j] = imag[j] * planesStats.deviation + planesStats.mean;
        }
        auto& out = samples[job];
        out = spectrogram.inverse(real, imag, frames, segment);
        const auto* waveValues = output.wave.data() + (2 * i + c) * segment;
        for (std::size_t j = 0; j < out.size(); ++j)
            out[j] = waveStats.mean + (out[j] + waveStats.deviation * waveValues[j]);
    });
    SegmentResult result;
    for (std::size_t job = 0; job < jobs.size(); ++job) {
        const auto [i, c] = jobs[job];
        if (!result[i]) result[i].emplace();
        (c == 0 ? result[i]->left : result[i]->right) = std::move(samples[job]);
    }
    return result;
}

void writeStem(std::span<const float> left, std::span<const float> right, const fs::path& file) {
    writeStem(left, right, file, nullptr);
}

std::vector<std::pair<StemPart, fs::path>> separate(
    const fs::path& file, const std::vector<StemGroup>& groups, const fs::path& folder,
    const std::function<void(double)>& progress, const ModelLoader& load,
    const AudioFileOpener& opener, std::stop_token stop) {
    const auto report = [&](double value) {
        if (progress) progress(value);
    };
    const auto model = load();
    auto audio = readAudio(file, opener);
    // The model gives every source the segment's mean back, so a take's offset would sound
    // in every stem and add up several times over in their mix.
    for (auto* channel : {&audio.left, &audio.right}) {
        const float offset = meanAndDeviation(*channel).mean;
        for (auto& v : *channel)
            v -= offset;
    }
    const auto n = static_cast<std::int64_t>(audio.left.size());
    const StemChunker chunker(n);
    const StemSpectrogram spectrogram;

    // Each source goes to the first group that lists it; the others are never computed.
    std::array<std::optional<std::size_t>, StemModelRunner::sources> route;
    std::array<bool, StemModelRunner::sources> wanted{};
    for (std::size_t i = 0; i < route.size(); ++i) {
        const auto part = static_cast<StemPart>(i);
        for (std::size_t g = 0; g < groups.size() && !route[i]; ++g)
            if (std::ranges::find(groups[g].sources, part) != groups[g].sources.end()) route[i] = g;
        wanted[i] = route[i].has_value();
    }
    std::vector<Stereo> sums(groups.size());
    for (auto& s : sums) {
        s.left.assign(static_cast<std::size_t>(n), 0.0f);
        s.right.assign(static_cast<std::size_t>(n), 0.0f);
    }

    // The files are written into a folder of their own inside the destination and moved
    // into place once all are whole, so a failure leaves no part of a file and an older
    // file of the same name untouched.
    const bool madeFolder = fs::create_directories(folder);
    const fs::path unfinished = folder / ".unfinished";
    std::vector<std::pair<StemPart, fs::path>> written;
    std::vector<fs::path> drafts;
    for (const auto& group : groups) {
        const auto name = std::string(enumName(group.part)) + ".m4a";
        written.emplace_back(group.part, folder / name);
        drafts.push_back(unfinished / name);
    }
    std::size_t moved = 0;
    try {
        if (!groups.empty()) fs::create_directories(unfinished);
        Encoders encoders(sums, drafts);
        const auto starts = chunker.starts();
        StemModelOutput answer;
        std::size_t final = 0;
        for (std::size_t k = 0; k < starts.size(); ++k) {
            if (stop.stop_requested()) throw Cancelled();
            encoders.throwFailure();
            const auto left = chunker.chunk(audio.left, starts[k]);
            const auto right = chunker.chunk(audio.right, starts[k]);
            const auto result = runChunk(left, right, *model, spectrogram, wanted, answer);
            for (std::size_t i = 0; i < result.size(); ++i) {
                if (!route[i] || !result[i]) continue;
                auto& sum = sums[*route[i]];
                chunker.add(result[i]->left, starts[k], sum.left);
                chunker.add(result[i]->right, starts[k], sum.right);
            }
            // No later segment reaches before the next one's start.
            const auto end = static_cast<std::size_t>(k + 1 < starts.size() ? starts[k + 1] : n);
            for (auto& sum : sums) {
                finishPart(chunker, sum.left, final, end);
                finishPart(chunker, sum.right, final, end);
            }
            final = end;
            encoders.publish(final);
            report(segmentsShare * static_cast<double>(k + 1) / static_cast<double>(starts.size()));
        }
        if (stop.stop_requested()) throw Cancelled();
        encoders.finish();
        for (; moved < drafts.size(); ++moved)
            fs::rename(drafts[moved], written[moved].second);
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(unfinished, ignored);
        for (std::size_t g = 0; g < moved; ++g)
            fs::remove(written[g].second, ignored);
        if (madeFolder) fs::remove(folder, ignored);
        throw;
    }
    std::error_code ignored;
    fs::remove(unfinished, ignored);
    report(1.0);
    return written;
}

}  // namespace cadrillo::StemSeparator
