/*
 * Turns an audio file into a peak curve for drawing: it opens a reader through the platform's
 * opener, sizes a WaveformBuilder from the file's length and feeds it block by block.
 */
#include "app/analysis/views/DetailedWaveform.h"

#include <cmath>
#include <utility>

#include "core/analysis/AudioFileOpening.h"
#include "core/analysis/WaveformBuilder.h"
#include "platform/audio/SystemAudioFileOpener.h"

namespace cadrillo {

std::optional<Waveform> detailedWaveform(const std::filesystem::path& file) {
    std::unique_ptr<AudioFileReader> reader;
    try {
        reader = AudioFileOpening::open(file, SystemAudioFileOpener());
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const double rate = reader->sampleRate();
    if (reader->channelCount() < 1 || !(rate > 0)) return std::nullopt;
    const std::int64_t frames = reader->length().value();
    // Ten seconds at 44100 Hz are 441000 frames and give 500 columns; a file too short for two
    // still gets one.
    auto buckets = static_cast<std::int64_t>(static_cast<double>(frames) / rate * 50);
    if (buckets < 2) buckets = 1;
    WaveformBuilder builder(SampleFrames(frames), buckets);
    AudioBlock block(reader->channelCount());
    try {
        while (reader->position() < reader->length()) {
            const std::size_t read = reader->read(block);
            // An empty read ends the loop, which could otherwise spin without advancing.
            if (read == 0) break;
            builder.add(std::as_const(block).channel(0));
        }
    } catch (const std::exception&) {
    }
    return builder.waveform(rate);
}

}  // namespace cadrillo
