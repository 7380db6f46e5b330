#include "platform/audio/TakeRecorder.h"

#include <fcntl.h>

#include <cmath>
#include <iostream>
#include <system_error>

#include "core/analysis/RecordingInput.h"
#include "platform/audio/AACFileWriter.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/AudioInputEngine.h"
#include "platform/audio/RecorderError.h"
#include "platform/audio/SndfileAudioFileReader.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

constexpr int aacBitRate = 256000;

void removeQuietly(const fs::path& file) {
    std::error_code ignored;
    fs::remove(file, ignored);
}

// A file cut short by a failing disk is filed only when it reads as audio.
bool opensWithFrames(const fs::path& caf) {
    try {
        const int descriptor = ::open(caf.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) return false;
        SndfileAudioFileReader reader(descriptor, caf);
        AudioBlock block(reader.channelCount());
        return reader.length().value() > 0 && reader.read(block) > 0;
    } catch (const std::exception&) {
        return false;
    }
}

std::string minutesAndSeconds(Seconds length) {
    // Rounded up: a take that kept half a second never reads "0:00".
    const auto seconds = static_cast<long long>(std::ceil(std::max(0.0, length.value())));
    std::string text = std::to_string(seconds / 60) + ":";
    if (seconds % 60 < 10) text += "0";
    return text + std::to_string(seconds % 60);
}

}  // namespace

TakeRecorder::TakeRecorder(fs::path folder, const UserDefaults& defaults, Feed feed)
    : folder_(std::move(folder)), defaults_(defaults), feed_(std::move(feed)) {}

TakeRecorder::~TakeRecorder() {
    stopEngine();
}

void TakeRecorder::start(const UUID& id, const RecordingNote& note,
                         RecordingSink::StartHost startHost,
                         const std::optional<std::vector<std::int64_t>>& channels) {
    stoppedLength_ = Seconds(0);
    stoppedFailure_ = RecordingSink::Failure::none;
    fs::create_directories(folder_);
    const fs::path caf = folder_ / (id.text() + ".caf");
    const fs::path noteFile = folder_ / (id.text() + ".json");
    note.writeAtomically(noteFile);

    auto engine = std::make_unique<AudioInputEngine>();
    const auto [device, saved] = RecordingInputChoice::resolve(defaults_);
    std::optional<std::vector<std::int64_t>> fallback;
    if (device && saved.deviceUID) {
        try {
            engine->select(device->uid);
            fallback = saved.channels;
        } catch (const std::exception& error) {
            std::cout << "Cadrillo: couldn't switch input to " << device->name << ": "
                      << error.what() << std::endl;
        }
    }
    const double sampleRate = device ? engine->sampleRate() : 0;
    const std::int64_t inputChannels = device ? engine->channelCount() : 0;
    if (!(sampleRate > 0) || inputChannels <= 0) {
        removeQuietly(noteFile);
        throw RecorderError(RecorderError::Kind::noInput);
    }
    std::vector<std::int64_t> channelMap =
        RecordingInput::resolvedChannels(inputChannels, channels ? channels : fallback);

    std::shared_ptr<RecordingSink> sink =
        RecordingSink::create(caf, sampleRate, channelMap, std::move(startHost));
    // The map goes to the feed as it takes it, so the tap copies nothing.
    engine->installTap(
        tapFrames, [sink, feed = feed_, map = std::optional<std::vector<std::int64_t>>(channelMap)](
                       std::span<const float* const> buffer, SampleFrames frames, HostTime first,
                       double rate) {
            sink->write(buffer, frames, first, rate);
            if (feed) feed(buffer, frames, rate, map);
        });
    try {
        engine->start();
    } catch (...) {
        engine->removeTap();
        sink->close();
        removeQuietly(caf);
        removeQuietly(noteFile);
        throw;
    }
    stopEngine();
    inputLatency_ = engine->latency();
    engine_ = std::move(engine);
    sink_ = std::move(sink);
    cafURL_ = caf;
    noteURL_ = noteFile;
}

void TakeRecorder::stopEngine() {
    if (!engine_) return;
    engine_->stop();
    engine_->removeTap();
    engine_.reset();
}

std::optional<fs::path> TakeRecorder::stop() {
    stopEngine();
    bool nothingWritten = true;
    if (sink_) {
        sink_->close();
        nothingWritten = sink_->framesWritten() == 0;
        stoppedLength_ = Seconds(static_cast<double>(sink_->framesWritten()) / sink_->sampleRate());
        stoppedFailure_ = sink_->failure();
        sink_.reset();
    }
    if (!cafURL_) return std::nullopt;
    if (nothingWritten || !opensWithFrames(*cafURL_)) {
        removeQuietly(*cafURL_);
        if (noteURL_) removeQuietly(*noteURL_);
        cafURL_.reset();
        noteURL_.reset();
        return std::nullopt;
    }
    return cafURL_;
}

fs::path TakeRecorder::compress(const fs::path& caf) {
    fs::path target = caf;
    target.replace_extension("m4a");
    removeQuietly(target);
    try {
        const int descriptor = ::open(caf.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) return caf;
        SndfileAudioFileReader reader(descriptor, caf);
        AACFileWriter::write(reader, target, aacBitRate);
    } catch (const std::exception&) {
        removeQuietly(target);
        return caf;
    }
    removeQuietly(caf);
    return target;
}

TakeRecorder::Meter TakeRecorder::readMeter() {
    if (!sink_) return {};
    return Meter{Seconds(static_cast<double>(sink_->framesRecorded()) / sink_->sampleRate()),
                 sink_->exchangeLevel()};
}

std::string TakeRecorder::failureMessage(RecordingSink::Failure failure, Seconds kept) {
    std::string why;
    switch (failure) {
        case RecordingSink::Failure::none:
            return {};
        case RecordingSink::Failure::diskFull:
            why = "The disk is full, so the recording stopped.";
            break;
        case RecordingSink::Failure::writeFailed:
            why = "The recording couldn't be written to the disk, so it stopped.";
            break;
        case RecordingSink::Failure::overrun:
            why = "The disk couldn't keep up with the recording, so it stopped.";
            break;
    }
    if (kept.value() <= 0) return why + " Nothing of it could be kept.";
    return why + " What was recorded up to " + minutesAndSeconds(kept) + " was kept.";
}

}  // namespace cadrillo
