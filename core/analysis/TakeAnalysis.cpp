#include "core/analysis/TakeAnalysis.h"

#include <cmath>

#include "core/analysis/AudioFileError.h"
#include "core/analysis/AudioFileOpening.h"
#include "core/analysis/OnsetEnvelope.h"
#include "core/analysis/TempoDetector.h"
#include "core/analysis/WaveformBuilder.h"
#include "core/model/RecordCoding.h"

namespace cadrillo {

TakeAnalysis TakeAnalysis::analyze(const std::filesystem::path& file, bool tempoWanted,
                                   const AudioFileOpener& opener) {
    auto reader = AudioFileOpening::open(file, opener);
    const double rate = reader->sampleRate();
    const std::size_t channels = reader->channelCount();
    if (channels < 1 || !(rate > 0) || !std::isfinite(rate))
        throw AudioFileError::corrupt(file.filename().string());

    WaveformBuilder builder(reader->length());
    std::optional<OnsetEnvelope> envelope;
    if (tempoWanted) envelope.emplace(rate);

    AudioBlock block(channels);
    std::vector<float> mono(block.capacity());
    const auto channelCount = static_cast<float>(channels);
    while (reader->position() < reader->length()) {
        const std::size_t frames = reader->read(block);
        if (frames == 0) break;
        for (std::size_t j = 0; j < frames; ++j) {
            float sum = 0;
            for (std::size_t c = 0; c < channels; ++c)
                sum += block.channel(c)[j];
            mono[j] = sum / channelCount;
        }
        std::span<const float> samples(mono.data(), frames);
        builder.add(samples);
        if (envelope) envelope->feed(samples);
    }

    TakeAnalysis out;
    out.waveform = builder.waveform(rate);
    if (envelope)
        out.tempo = TempoDetector::estimate(envelope->envelope(), envelope->framesPerSecond());
    return out;
}

TakeAnalysis TakeAnalysis::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    TakeAnalysis a;
    a.formatVersion = r.require<std::int64_t>("formatVersion");
    a.waveform = r.require<Waveform>("waveform");
    a.tempo = r.requireIfPresent<TempoEstimate>("tempo");
    return a;
}

JSONValue TakeAnalysis::toJSON() const {
    RecordWriter w;
    w.set("formatVersion", formatVersion);
    w.set("waveform", waveform);
    w.set("tempo", tempo);
    return std::move(w).finish();
}

}  // namespace cadrillo
