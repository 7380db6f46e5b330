/*
 * Turns note events and raw MIDI into sound files by pulling an audio graph offline, and keeps
 * cached renders for playing along with a take. A voice becomes a frame-ordered message list,
 * which the reader hands to its sampler block by block while a file writer pulls that reader to
 * its end. The writer is picked by file extension. The click track goes through the same sndfile
 * writer but computes its samples directly, without a graph. Cached files carry a content key in
 * their name, so finding the name is enough to reuse the file.
 */
#include "app/parts/PartRender.h"

#include <QStandardPaths>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/audio/SoundLoader.h"
#include "app/base/DispensableWork.h"
#include "core/analysis/AudioFileError.h"
#include "core/analysis/AudioFileReader.h"
#include "platform/audio/AACFileWriter.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/MIDISamplerNode.h"

namespace cadrillo::PartRender {

namespace {

// A time before zero lands on frame 0. The 10 ms minimum note length comes to 441 frames.
std::int64_t frameAt(double seconds) {
    // Rounded to the nearest frame, halves away from zero.
    return static_cast<std::int64_t>(std::round(std::max(seconds, 0.0) * sampleRate));
}

// 0 note-off, 1 any other message, 2 note-on: the order at one frame.
int rank(const Message& m) {
    // The mask drops the channel, so 0x93 ranks like 0x90. A note-on with velocity 0 is a note-off
    // in MIDI and must sort with the note-offs.
    const std::uint8_t kind = m.bytes[0] & 0xF0;
    if (kind == 0x80 || (kind == 0x90 && m.length >= 3 && m.bytes[2] == 0)) return 0;
    return kind == 0x90 ? 2 : 1;
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// plain char can hold for non-ASCII bytes.
std::string lowered(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Pulls the graph, feeding each voice its messages before the block they fall in.
class RenderedAudio : public AudioFileReader {
  public:
    // `next` only moves forward, so the messages must already be sorted by frame; one placed too
    // late in the list would hold back those behind it.
    struct Fed {
        std::shared_ptr<MIDISamplerNode> node;
        std::vector<Message> messages;
        std::size_t next = 0;
    };

    // The engine is held by reference and must outlive the reader, and it has to be started before
    // the first read.
    RenderedAudio(AudioEngine& engine, std::vector<Fed> voices, std::int64_t total,
                  std::stop_token stop)
        : engine_(engine), voices_(std::move(voices)), total_(total), stop_(std::move(stop)) {}

    double sampleRate() const override { return PartRender::sampleRate; }
    std::size_t channelCount() const override { return 2; }
    SampleFrames length() const override { return SampleFrames(total_); }
    SampleFrames position() const override { return SampleFrames(done_); }
    void seek(SampleFrames) override { throw AudioFileError("render", "A render only goes on."); }

    // Fills the caller's block in steps of at most 512 frames and returns how many it wrote. Once
    // the total is reached it returns 0, which ends the writer's loop.
    std::size_t read(AudioBlock& block) override {
        std::size_t filled = 0;
        while (filled < block.capacity() && done_ < total_) {
            // The exception passes through the writer to render, which removes the unfinished
            // file.
            if (stop_.stop_requested()) throw Cancelled();
            // The smallest of three limits: the graph's block size, the frames still to render and
            // the room left in the block. A total of 1000 gives 512 and then 488.
            const auto n = std::min({blockFrames, total_ - done_,
                                     static_cast<std::int64_t>(block.capacity() - filled)});
            for (auto& voice : voices_) {
                // Sends what falls before the end of this step; a message exactly on the boundary
                // waits for the next one. With 512 frames done, a message at frame 700 goes out at
                // offset 188.
                for (; voice.next < voice.messages.size() &&
                       voice.messages[voice.next].frame < done_ + n;
                     ++voice.next) {
                    const auto& m = voice.messages[voice.next];
                    voice.node->send(SampleFrames(std::max<std::int64_t>(0, m.frame - done_)),
                                     m.bytes.data(), m.length);
                }
            }
            // Shifted by what is already filled, so a second step in the same call appends instead
            // of overwriting the first.
            float* const out[2] = {block.channel(0).data() + filled,
                                   block.channel(1).data() + filled};
            engine_.renderOffline(SampleFrames(n), HostTime(0), out);
            filled += static_cast<std::size_t>(n);
            done_ += n;
        }
        block.setFrameLength(filled);
        return filled;
    }

  private:
    AudioEngine& engine_;
    std::vector<Fed> voices_;
    const std::int64_t total_;
    std::int64_t done_ = 0;
    std::stop_token stop_;
};

// Drains the reader into a stereo file, replacing what the file held. The reader decides the
// length, and its exceptions pass straight through.
void writeWithSndfile(AudioFileReader& audio, const std::filesystem::path& file, int format) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(sampleRate);
    info.channels = 2;
    info.format = format;
    const std::string name = file.filename().string();
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    // With no handle to ask, libsndfile reports the reason for the failed open through a null one.
    if (!out) throw AudioFileError(name, sf_strerror(nullptr));
    // Closes the file on every way out, including an exception thrown by the reader or by a short
    // write.
    const std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> closing(out, sf_close);
    AudioBlock block(2, static_cast<std::size_t>(blockFrames));
    std::vector<float> interleaved(2 * block.capacity());
    while (const std::size_t frames = audio.read(block)) {
        for (std::size_t i = 0; i < frames; ++i) {
            interleaved[2 * i] = block.channel(0)[i];
            interleaved[2 * i + 1] = block.channel(1)[i];
        }
        // Counted in frames, not in single samples. A smaller count than asked for, as on a full
        // disk, is an error.
        if (sf_writef_float(out, interleaved.data(), static_cast<sf_count_t>(frames)) !=
            static_cast<sf_count_t>(frames))
            throw AudioFileError(name, sf_strerror(out));
    }
}

// Swallows the error because it runs inside catch blocks, where a failed removal must not replace
// the exception being passed on.
void removeQuietly(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

// A folder that can't be opened counts as empty. Callers end the prefix with a dash after the id,
// so it matches that id's files alone.
void removeStartingWith(const std::filesystem::path& folder, const std::string& prefix) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().filename().string().starts_with(prefix)) removeQuietly(entry.path());
}

}  // namespace

std::vector<Message> messages(const Voice& voice) {
    std::vector<Message> list;
    for (const auto& e : voice.events) {
        // Velocity 0 is raised to 1 because the sampler would otherwise get a note-off.
        list.push_back(
            {frameAt(e.start.value()), {0x90, e.pitch, std::max<std::uint8_t>(e.velocity, 1)}, 3});
        // A note starting and ending at 1.0 s is released at 1.01 s, frame 44541, so its note-off
        // can't sort ahead of its own note-on.
        list.push_back(
            {frameAt(std::max(e.end, e.start + Seconds(0.01)).value()), {0x80, e.pitch, 0}, 3});
    }
    for (const auto& m : voice.midi) {
        // Without a status byte there is nothing for the ranking to read.
        if (m.bytes.empty()) continue;
        Message message{frameAt(m.seconds.value()), {}, 0};
        message.length = static_cast<std::uint8_t>(std::min<std::size_t>(m.bytes.size(), 3));
        std::copy_n(m.bytes.begin(), message.length, message.bytes.begin());
        list.push_back(message);
    }
    // When a pitch ends on the frame where it starts again, the note-off has to go first or it
    // would cut the new note. The stable sort keeps the given order among messages of equal rank,
    // such as successive controllers.
    std::ranges::stable_sort(list, [](const Message& a, const Message& b) {
        return a.frame != b.frame ? a.frame < b.frame : rank(a) < rank(b);
    });
    return list;
}

void render(const std::vector<Voice>& voices, const std::filesystem::path& file, Seconds length,
            const InstrumentEngine::Sounds& sounds, std::stop_token stop) {
    AudioEngine engine(sampleRate);
    engine.enableOfflineRendering();
    std::vector<RenderedAudio::Fed> fed;
    for (const auto& voice : voices) {
        auto node = std::make_shared<MIDISamplerNode>();
        engine.connect(node);
        node->setMix(voice.gain, voice.pan);
        if (voice.preset) {
            InstrumentEngine::load(*voice.preset, *node, sounds, sampleRate);
        } else {
            // Checked here before the loader is asked for the kit.
            InstrumentEngine::requireSounds(sounds);
            SoundLoader::Bank kit;
            {
                // The hold covers just the blocking wait for the bank and ends with this scope.
                const DispensableWork::Hold waiting;
                kit = sounds.loader.bank(InstrumentPreset::standardKit).get();
            }
            node->load(kit, sampleRate, 0);
        }
        fed.push_back({node, messages(voice)});
    }
    engine.start();
    // A length of 2.5 s with the 1 s tail gives 154350 frames.
    const double frames = std::floor((length + tail).value() * sampleRate);
    // Phrased as a negated range so that NaN fails too. It has to come before the cast, which is
    // undefined for a double that doesn't fit.
    if (!(frames >= 0 && frames < 4'294'967'296.0)) throw Failure();
    RenderedAudio audio(engine, std::move(fed), static_cast<std::int64_t>(frames), std::move(stop));

    const std::string extension = lowered(file.extension().string());
    try {
        if (extension == ".m4a")
            AACFileWriter::write(audio, file, aacBitRate, static_cast<std::size_t>(blockFrames));
        else if (extension == ".wav")
            writeWithSndfile(audio, file, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        else
            writeWithSndfile(audio, file, SF_FORMAT_CAF | SF_FORMAT_FLOAT);
    } catch (...) {
        // The engine is stopped before the partial file goes, and the original exception is then
        // passed on.
        engine.pause();
        removeQuietly(file);
        throw;
    }
    engine.pause();
}

std::filesystem::path renderFolder() {
    return std::filesystem::path(
               QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                   .toStdString()) /
           "Cadrillwork" / "WithTake";
}

std::filesystem::path renderWithTake(const std::vector<PartLink::RenderEvent>& events,
                                     std::optional<InstrumentPreset> sound, const std::string& key,
                                     const UUID& id, Seconds length,
                                     const InstrumentEngine::Sounds& sounds, std::stop_token stop) {
    const auto folder = renderFolder();
    const std::string prefix = "part-" + id.text() + "-";
    const auto final = folder / (prefix + key + ".caf");
    // The key alone decides: events, sound and length aren't compared, so the caller's key must
    // change whenever one of them does.
    if (std::filesystem::exists(final)) return final;
    std::filesystem::create_directories(folder);
    Voice voice;
    voice.preset = sound;
    for (const auto& e : events)
        voice.events.push_back({e.start, e.end, e.pitch, e.velocity});
    // Rendered under a random name, so two renders at once don't share a file and the final name
    // never shows a half-written one.
    const auto partial = folder / ("partial-" + UUID::random().text() + ".caf");
    try {
        render({voice}, partial, length, sounds, std::move(stop));
    } catch (...) {
        removeQuietly(partial);
        throw;
    }
    // Earlier renders go only after the new one has succeeded. The new file survives because
    // "partial-" doesn't begin with "part-".
    removeStartingWith(folder, prefix);
    try {
        std::filesystem::rename(partial, final);
    } catch (...) {
        removeQuietly(partial);
        throw;
    }
    return final;
}

std::filesystem::path renderClickTrack(const BeatMap& beats, std::int64_t beatsPerBar,
                                       const UUID& take, Seconds length) {
    // Packs the meter and the whole seconds into one number: 4 beats and 183 seconds give 400183.
    // The preset is a constant here.
    const auto key = PartLink::fingerprint(
        {}, beats, beatsPerBar * 100000 + static_cast<std::int64_t>(length.value()),
        InstrumentPreset::grandPiano);
    const auto folder = renderFolder();
    const std::string prefix = "click-" + take.text() + "-";
    const auto file = folder / (prefix + key + ".caf");
    if (std::filesystem::exists(file)) return file;
    std::filesystem::create_directories(folder);
    removeStartingWith(folder, prefix);

    const double total = std::floor((length + tail).value() * sampleRate);
    if (!(total >= 0 && total < 4'294'967'296.0)) throw Failure();
    std::vector<float> samples(static_cast<std::size_t>(total));
    // A bar of fewer than two beats accents each click, and the modulo below never divides by
    // zero.
    const std::int64_t bar = beatsPerBar < 2 ? 1 : beatsPerBar;
    for (std::size_t i = 0; i < beats.times.size(); ++i) {
        const Seconds at = beats.times[i];
        if (!(at >= Seconds(0) && at < length + tail)) continue;
        const double t = at.value();
        const std::int64_t fromBarOne = static_cast<std::int64_t>(i) - beats.barOne;
        // C++ remainders keep the sign, so beats before bar one need the second step. With 4
        // beats, a distance of -3 becomes 1, no accent, and -4 becomes 0, a downbeat.
        const bool downbeat = ((fromBarOne % bar) + bar) % bar == 0;
        const double a = downbeat ? 0.55 : 0.32;
        // Radians per second: about 1600 Hz for a downbeat and 1000 Hz for the other beats.
        const double omega = downbeat ? 10053.096 : 6283.185;
        const auto start = static_cast<std::size_t>(t * sampleRate);
        // A click lasts 30 ms, by when the decay has brought it to about 1.5 percent. Samples are
        // added, so close beats overlap, and a click near the end is cut at the buffer.
        for (std::size_t j = 0; j < 1323 && start + j < samples.size(); ++j) {
            const double s = static_cast<double>(j) / sampleRate;
            samples[start + j] += static_cast<float>(a * std::sin(omega * s) * std::exp(-140 * s));
        }
    }

    // The same samples in both channels, written as a render is.
    class Samples : public AudioFileReader {
      public:
        explicit Samples(const std::vector<float>& s) : s_(s) {}
        double sampleRate() const override { return PartRender::sampleRate; }
        std::size_t channelCount() const override { return 2; }
        SampleFrames length() const override {
            return SampleFrames(static_cast<std::int64_t>(s_.size()));
        }
        SampleFrames position() const override {
            return SampleFrames(static_cast<std::int64_t>(at_));
        }
        void seek(SampleFrames frame) override {
            at_ = std::min(s_.size(),
                           static_cast<std::size_t>(std::max<std::int64_t>(0, frame.value())));
        }
        std::size_t read(AudioBlock& block) override {
            const std::size_t n = std::min(block.capacity(), s_.size() - at_);
            std::copy_n(s_.begin() + static_cast<std::ptrdiff_t>(at_), n, block.channel(0).begin());
            std::copy_n(s_.begin() + static_cast<std::ptrdiff_t>(at_), n, block.channel(1).begin());
            at_ += n;
            block.setFrameLength(n);
            return n;
        }

      private:
        // A reference to the buffer above, which must stay alive and unresized while the file is
        // written.
        const std::vector<float>& s_;
        std::size_t at_ = 0;
    } audio(samples);
    try {
        writeWithSndfile(audio, file, SF_FORMAT_CAF | SF_FORMAT_FLOAT);
    } catch (...) {
        // This file is written under its final name, so a broken one left behind would be returned
        // by the next call's existence check.
        removeQuietly(file);
        throw;
    }
    return file;
}

}  // namespace cadrillo::PartRender
