#include "platform/audio/TakeRecorder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "core/analysis/RecordingInput.h"
#include "platform/audio/AACFileWriter.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/AudioInputEngine.h"
#include "platform/audio/CAFDataChunk.h"
#include "platform/audio/DiskSync.h"
#include "platform/audio/FFmpegAudioFileReader.h"
#include "platform/audio/RecorderError.h"
#include "platform/audio/SndfileAudioFileReader.h"
#include "platform/log/SystemLog.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

constexpr int aacBitRate = 256000;

// An unreadable recording this small holds a few milliseconds at most: the header the
// recorder writes first and perhaps a part of one buffer.
constexpr std::uintmax_t headerOnlySize = 4096;

// A resampled conversion may end a frame either way.
constexpr double resampledEnd = 0.001;

void removeQuietly(const fs::path& file) {
    std::error_code ignored;
    fs::remove(file, ignored);
}

bool present(const fs::path& file) {
    std::error_code ignored;
    return fs::exists(file, ignored);
}

// The audio a file holds, as it states it.
struct Shape {
    std::int64_t frames = 0;
    double sampleRate = 0;
    std::size_t channels = 0;
};

std::unique_ptr<SndfileAudioFileReader> openRecording(const fs::path& caf) {
    const int descriptor = ::open(caf.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        throw fs::filesystem_error("cannot open the recording", caf,
                                   std::error_code(errno, std::generic_category()));
    return std::make_unique<SndfileAudioFileReader>(descriptor, caf);
}

Shape shapeOf(const AudioFileReader& reader) {
    return Shape{reader.length().value(), reader.sampleRate(), reader.channelCount()};
}

// A file cut short by a failing disk is filed only when it reads as audio.
bool opensWithFrames(const fs::path& caf) {
    try {
        const auto reader = openRecording(caf);
        AudioBlock block(reader->channelCount());
        return reader->length().value() > 0 && reader->read(block) > 0;
    } catch (const std::exception&) {
        return false;
    }
}

// What a leftover file holds. Nothing: it is missing, reads as no frame, or does not read
// and is too small to hold a frame. Damaged: it does not read and may hold audio.
enum class Holds { nothing, audio, damaged };

struct Judged {
    Holds holds = Holds::nothing;
    double seconds = 0;
    // A recording whose header doesn't state the frames it holds: mended before it is read.
    std::optional<CAFDataChunk> misstated;
};

Judged unreadable(const fs::path& file) {
    std::error_code sizing;
    const auto size = fs::file_size(file, sizing);
    return {!sizing && size <= headerOnlySize ? Holds::nothing : Holds::damaged, 0, {}};
}

Judged heard(const Shape& shape) {
    if (shape.frames <= 0 || !(shape.sampleRate > 0)) return {Holds::nothing, 0, {}};
    return {Holds::audio, static_cast<double>(shape.frames) / shape.sampleRate, {}};
}

// Decodes the AAC whole; none when it doesn't open, is no AAC in an MP4 as the recorder
// writes (another stream FFmpeg decodes is no take of ours), fails to decode or decodes to
// another length than it states.
std::optional<Shape> decodedShape(const fs::path& m4a) {
    try {
        FFmpegAudioFileReader reader(m4a);
        if (!reader.holdsAACInMP4()) return std::nullopt;
        const std::int64_t stated = reader.length().value();
        AudioBlock block(reader.channelCount(), 32768);
        std::int64_t decoded = 0;
        while (const std::size_t frames = reader.read(block))
            decoded += static_cast<std::int64_t>(frames);
        if (decoded != stated) return std::nullopt;
        return shapeOf(reader);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Whether the AAC holds all that the conversion of the source writes: the encoder's
// priming and padding are cut by the file's edit list, so at the source's own rate the
// frames are the source's; a resampled source may end a frame either way.
bool holdsConversionOf(const fs::path& m4a, const Shape& source) {
    const auto converted = decodedShape(m4a);
    if (!converted || converted->frames <= 0) return false;
    const int rate = AACFileWriter::outputSampleRate(source.sampleRate);
    if (converted->sampleRate != rate ||
        converted->channels !=
            std::clamp<std::size_t>(source.channels, 1, AACFileWriter::largestChannelCount))
        return false;
    if (rate == source.sampleRate) return converted->frames == source.frames;
    const double expected = static_cast<double>(source.frames) * rate / source.sampleRate;
    return std::abs(static_cast<double>(converted->frames) - expected) <= 1;
}

Judged judgeMisstated(std::optional<CAFDataChunk> chunk) {
    Judged judged = heard(Shape{chunk->frames(), chunk->sampleRate(), chunk->channelCount()});
    if (judged.holds == Holds::audio) judged.misstated = std::move(chunk);
    return judged;
}

// What bytes read as samples under a header that stands for their lost one say of
// themselves, a block at a time. Text and a repeated byte sit far off zero. Random data
// (compressed audio, another program's file) reads as samples spread evenly over the whole
// scale that follow each other by chance; a recording hovers about zero, or follows a
// pattern from one frame to the next or the one after (a tone of any pitch does), or, loud
// and noise-like, still lies mostly in the inner half of the scale. A block of nothing but
// zeros says nothing: zeros may as well be a disk's empty pages.
enum class Sounds { likeAudio, likeNoAudio, silent };

constexpr std::size_t judgedBlock = 4096;
constexpr double farOffZero = 0.25;
constexpr double loud = 0.25 * 0.25;
constexpr double patterned = 0.5;
// Random data lies in the outer half of the scale half of the time.
constexpr double evenlySpread = 0.4;

Sounds blockSounds(const AudioBlock& block) {
    double sum = 0;
    double squares = 0;
    double lagOne = 0;
    double lagTwo = 0;
    std::size_t outer = 0;
    std::size_t pairs = 0;
    std::size_t skips = 0;
    for (std::size_t c = 0; c < block.channelCount(); ++c) {
        const auto samples = block.channel(c);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const double sample = samples[i];
            sum += sample;
            squares += sample * sample;
            if (std::abs(sample) >= 0.5) ++outer;
            if (i > 0) lagOne += sample * samples[i - 1];
            if (i > 1) lagTwo += sample * samples[i - 2];
        }
        pairs += samples.size() > 1 ? samples.size() - 1 : 0;
        skips += samples.size() > 2 ? samples.size() - 2 : 0;
    }
    if (squares == 0) return Sounds::silent;
    const double count = static_cast<double>(block.frameLength() * block.channelCount());
    const double mean = sum / count;
    if (std::abs(mean) > farOffZero) return Sounds::likeNoAudio;
    const double variance = squares / count - mean * mean;
    if (variance <= loud || pairs == 0 || skips == 0) return Sounds::likeAudio;
    const double follows = lagOne / static_cast<double>(pairs) - mean * mean;
    const double followsNext = lagTwo / static_cast<double>(skips) - mean * mean;
    if (std::abs(follows) >= patterned * variance || std::abs(followsNext) >= patterned * variance)
        return Sounds::likeAudio;
    return static_cast<double>(outer) / count < evenlySpread ? Sounds::likeAudio
                                                             : Sounds::likeNoAudio;
}

// Whether bytes read under a header that stands for their lost one are a recording: more
// of their blocks that aren't all zeros sound like one than not.
bool soundsLikeAudio(const CAFDataChunk& chunk, const fs::path& caf) {
    try {
        const auto reader = chunk.open(caf);
        AudioBlock block(reader->channelCount(), judgedBlock);
        std::int64_t balance = 0;
        while (reader->read(block) > 0) {
            const Sounds sounds = blockSounds(block);
            if (sounds != Sounds::silent) balance += sounds == Sounds::likeAudio ? 1 : -1;
        }
        return balance > 0;
    } catch (const std::exception&) {
        return false;
    }
}

// A recording holds the whole frames its data chunk holds, whatever its header says; one
// whose header is right holds audio when its frames begin to read. Only a CAF of linear
// PCM, as the recorder writes, is read as it is: another file libsndfile reads (an MP3, a
// WAV) is no recording of ours. One whose header is gone (a power cut can lose a file's
// first page) holds the audio behind where the header of its note's format (or, for an
// earlier note, of the recorder's settings) ends, where that sounds like a recording.
Judged judgeRecording(const fs::path& caf, const std::optional<RecordingFormat>& noted,
                      const TakeRecorder::Settings& settings) {
    if (!present(caf)) return {};
    auto chunk = CAFDataChunk::measure(caf);
    if (chunk && !chunk->statesWhatItHolds()) return judgeMisstated(std::move(chunk));
    Judged judged = unreadable(caf);
    if (chunk) {
        try {
            const auto reader = openRecording(caf);
            const Shape shape = shapeOf(*reader);
            if (shape.frames <= 0) return {};
            AudioBlock block(reader->channelCount());
            if (reader->read(block) > 0) return heard(shape);
        } catch (const std::exception&) {
        }
    }
    if (judged.holds != Holds::damaged || chunk) return judged;
    const auto format = noted ? noted : settings ? settings() : std::nullopt;
    if (!format) return judged;
    std::string header =
        RecordingSink::header(format->sampleRate, static_cast<std::size_t>(format->channels));
    auto standIn = header.empty() ? std::nullopt : CAFDataChunk::measure(caf, std::move(header));
    if (!standIn || !soundsLikeAudio(*standIn, caf)) return judged;
    Judged rebuilt = judgeMisstated(std::move(standIn));
    return rebuilt.holds == Holds::audio ? rebuilt : judged;
}

// An AAC holds audio when it decodes whole.
Judged judgeConversion(const fs::path& m4a) {
    if (!present(m4a)) return {};
    const auto converted = decodedShape(m4a);
    return converted ? heard(*converted) : unreadable(m4a);
}

// Writes the AAC of what the reader holds and reads it back: true when it holds every
// frame.
bool convert(AudioFileReader& reader, const fs::path& m4a) {
    const Shape source = shapeOf(reader);
    if (source.frames <= 0) return false;
    AACFileWriter::write(reader, m4a, aacBitRate);
    // It held less than its header says: damaged, so it stays as it is.
    if (reader.position().value() != source.frames) return false;
    // On the disk before its source goes, so a crash of the system keeps one of them.
    return holdsConversionOf(m4a, source) && syncToDisk(m4a);
}

// The AAC of the recording, none when it can't be made whole (with no AAC left).
template <class Open>
bool convertFrom(Open open, const fs::path& m4a) {
    removeQuietly(m4a);
    try {
        const auto reader = open();
        if (convert(*reader, m4a)) return true;
    } catch (const std::exception&) {
    }
    removeQuietly(m4a);
    return false;
}

// A recording whose header doesn't state its audio: its AAC, made from what it holds
// without a write to it, which needs no room for a copy; where that can't be made, the
// recording mended to be filed as it is; where neither can be done yet, all stays.
TakeRecorder::Leftover fileMisstated(const fs::path& caf, const fs::path& m4a,
                                     const CAFDataChunk& chunk) {
    using Leftover = TakeRecorder::Leftover;
    if (convertFrom([&] { return chunk.open(caf); }, m4a)) {
        removeQuietly(caf);
        return {Leftover::Kind::audio, m4a};
    }
    if (!chunk.mend(caf) || !opensWithFrames(caf)) return {Leftover::Kind::unreadable, caf};
    return {Leftover::Kind::audio, caf};
}

// The format the note records, none when it has none or doesn't read.
std::optional<RecordingFormat> formatOfNote(const fs::path& note) {
    std::ifstream in(note, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    try {
        return RecordingNote::decoded(bytes.str()).format;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// As the take's row shows its length: whole seconds, the fraction dropped.
std::string minutesAndSeconds(Seconds length) {
    const auto seconds = static_cast<long long>(std::floor(std::max(0.0, length.value())));
    std::string text = std::to_string(seconds / 60) + ":";
    if (seconds % 60 < 10) text += "0";
    return text + std::to_string(seconds % 60);
}

// The note locked for as long as the recorder holds its recording; none where the lock
// can't be had (the recording still runs, as before there were such locks).
std::shared_ptr<const FileDescriptor> holdNote(const fs::path& note) {
    auto hold = std::make_shared<FileDescriptor>(::open(note.c_str(), O_RDONLY | O_CLOEXEC));
    if (!*hold) return nullptr;
    while (::flock(hold->get(), LOCK_EX) != 0)
        if (errno != EINTR) return nullptr;
    return hold;
}

// Runs a step that makes a file of the recording; its system error becomes a RecorderError
// that says what went wrong in plain words, without a path or a code.
template <class Step>
void inPlainWords(Step step) {
    try {
        step();
    } catch (const std::system_error& error) {
        throw RecorderError(RecorderError::isDiskFull(error) ? RecorderError::Kind::diskFull
                                                             : RecorderError::Kind::cannotWrite);
    }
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
    adopt(open(opening(id, note, std::move(startHost), channels)));
}

TakeRecorder::Opening TakeRecorder::opening(
    const UUID& id, const RecordingNote& note, RecordingSink::StartHost startHost,
    const std::optional<std::vector<std::int64_t>>& channels) {
    stoppedLength_ = Seconds(0);
    stoppedFailure_ = RecordingSink::Failure::none;
    return Opening{folder_,      id,
                   note,         std::move(startHost),
                   channels,     RecordingInputChoice::saved(defaults_),
                   sinkOptions_, feed_};
}

TakeRecorder::Opened TakeRecorder::open(Opening opening) {
    const fs::path& folder = opening.folder;
    const fs::path caf = folder / (opening.id.text() + ".caf");
    const fs::path noteFile = folder / (opening.id.text() + ".json");
    inPlainWords([&] { fs::create_directories(folder); });

    auto engine = std::make_shared<AudioInputEngine>();
    const auto [device, saved] = RecordingInputChoice::resolve(opening.savedInput);
    std::optional<std::vector<std::int64_t>> fallback;
    if (device && saved.deviceUID) {
        try {
            engine->select(device->uid);
            fallback = saved.channels;
        } catch (const std::exception& error) {
            // The default input records instead. The error names the device too, so
            // neither reaches the log.
            SystemLog::write(SystemLog::Level::error,
                             SystemLog::format("Recording: couldn't switch input to %@: %@",
                                               {SystemLog::Argument::privateValue(device->name),
                                                SystemLog::Argument::privateValue(error.what())}));
        }
    }
    const double sampleRate = device ? engine->sampleRate() : 0;
    const std::int64_t inputChannels = device ? engine->channelCount() : 0;
    if (!(sampleRate > 0) || inputChannels <= 0) throw RecorderError(RecorderError::Kind::noInput);
    std::vector<std::int64_t> channelMap = RecordingInput::resolvedChannels(
        inputChannels, opening.channels ? opening.channels : fallback);
    // Written before the recording, so that a recovery finds a note beside every recording,
    // with the format that reads its audio should its header be lost.
    RecordingNote noted = opening.note;
    noted.format = RecordingFormat{
        sampleRate, static_cast<std::int64_t>(std::max<std::size_t>(channelMap.size(), 1))};
    inPlainWords([&] { noted.writeAtomically(noteFile); });
    auto noteHold = holdNote(noteFile);

    std::shared_ptr<RecordingSink> sink;
    try {
        inPlainWords([&] {
            sink = RecordingSink::create(caf, sampleRate, channelMap, std::move(opening.startHost),
                                         opening.sinkOptions);
        });
    } catch (...) {
        // A file that couldn't be made (a full disk) leaves nothing for a recovery to take.
        removeQuietly(caf);
        removeQuietly(noteFile);
        throw;
    }
    // The map goes to the feed as it takes it, so the tap copies nothing.
    engine->installTap(tapFrames, [sink, feed = opening.feed,
                                   map = std::optional<std::vector<std::int64_t>>(channelMap)](
                                      std::span<const float* const> buffer, SampleFrames frames,
                                      HostTime first, double rate) {
        sink->write(buffer, frames, first, rate);
        if (feed) feed(buffer, frames, first, rate, map);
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
    return Opened{std::move(engine), std::move(sink), caf, noteFile, std::move(noteHold)};
}

void TakeRecorder::adopt(Opened opened) {
    stopEngine();
    engine_ = std::move(opened.engine);
    sink_ = std::move(opened.sink);
    cafURL_ = opened.caf;
    noteURL_ = opened.note;
    noteHold_ = std::move(opened.noteHold);
}

void TakeRecorder::discard(const Opened& opened) {
    if (opened.engine) {
        opened.engine->stop();
        opened.engine->removeTap();
    }
    if (opened.sink) opened.sink->close();
    removeQuietly(opened.caf);
    removeQuietly(opened.note);
}

void TakeRecorder::stopEngine() {
    if (!engine_) return;
    engine_->stop();
    engine_->removeTap();
    engine_.reset();
}

std::optional<fs::path> TakeRecorder::stop() {
    const Closed closed = halt().close();
    noteClosed(closed);
    return closed.file;
}

TakeRecorder::Halted TakeRecorder::halt() {
    if (engine_) engine_->stopDelivering();
    Halted halted{std::exchange(engine_, nullptr), std::exchange(sink_, nullptr), cafURL_,
                  noteURL_};
    stoppedLength_ = Seconds(0);
    stoppedFailure_ = RecordingSink::Failure::none;
    if (const auto& sink = halted.sink) {
        stoppedLength_ = Seconds(static_cast<double>(sink->framesRecorded()) / sink->sampleRate());
        stoppedFailure_ = sink->failure();
    }
    return halted;
}

TakeRecorder::Closed TakeRecorder::Halted::close() const {
    if (engine) {
        engine->stop();
        engine->removeTap();
    }
    Closed closed;
    // No sink counts as nothing written.
    bool nothingWritten = true;
    if (sink) {
        sink->close();
        nothingWritten = sink->framesWritten() == 0;
        closed.length = Seconds(static_cast<double>(sink->framesWritten()) / sink->sampleRate());
        closed.failure = sink->failure();
    }
    if (!caf) return closed;
    if (nothingWritten || !opensWithFrames(*caf)) {
        removeQuietly(*caf);
        if (note) removeQuietly(*note);
        return closed;
    }
    closed.file = caf;
    return closed;
}

void TakeRecorder::noteClosed(const Closed& closed) {
    stoppedLength_ = closed.length;
    stoppedFailure_ = closed.failure;
    if (!closed.file) forgetFiles();
}

fs::path TakeRecorder::compress(const fs::path& caf) {
    fs::path target = caf;
    target.replace_extension("m4a");
    if (!convertFrom([&] { return openRecording(caf); }, target)) return caf;
    removeQuietly(caf);
    return target;
}

RecordingFormat TakeRecorder::settingsFormat(const std::optional<RecordingInput>& saved) {
    const auto [device, input] = RecordingInputChoice::resolve(saved);
    std::int64_t channels = AudioInputEngine::largestChannelCount;
    std::optional<std::vector<std::int64_t>> fallback;
    // As a start selects the saved device and takes its channels.
    if (device && input.deviceUID) {
        channels = std::clamp<std::int64_t>(device->channelCount, 1,
                                            AudioInputEngine::largestChannelCount);
        fallback = input.channels;
    }
    return RecordingFormat{
        AudioInputEngine::defaultSampleRate,
        static_cast<std::int64_t>(RecordingInput::resolvedChannels(channels, fallback).size())};
}

TakeRecorder::Leftover TakeRecorder::recoverLeftover(const fs::path& note,
                                                     const Settings& settings) {
    fs::path m4a = note;
    m4a.replace_extension("m4a");
    fs::path caf = note;
    caf.replace_extension("caf");
    // A mend cut short left a copy; the recording beside it is whole.
    removeQuietly(CAFDataChunk::mendingCopy(caf));
    const Judged recording = judgeRecording(caf, formatOfNote(note), settings);
    const Judged converted = judgeConversion(m4a);
    switch (recording.holds) {
        case Holds::audio:
            // An AAC at least as long came from this recording before the recording lost
            // its end; a shorter or damaged one is its conversion cut short.
            if (converted.holds == Holds::audio &&
                converted.seconds + resampledEnd >= recording.seconds && syncToDisk(m4a)) {
                removeQuietly(caf);
                return {Leftover::Kind::audio, m4a};
            }
            if (recording.misstated) return fileMisstated(caf, m4a, *recording.misstated);
            // A CAF whose AAC can't be made is filed as it is only where a reader opens it.
            if (const fs::path filed = compress(caf); filed != caf || opensWithFrames(caf))
                return {Leftover::Kind::audio, filed};
            return {Leftover::Kind::unreadable, caf};
        case Holds::nothing:
            // The AAC was made and kept before the recording's audio reached the disk.
            if (converted.holds == Holds::audio) {
                removeQuietly(caf);
                return {Leftover::Kind::audio, m4a};
            }
            if (converted.holds == Holds::damaged) return {Leftover::Kind::unreadable, m4a};
            removeQuietly(caf);
            removeQuietly(m4a);
            return {Leftover::Kind::empty, {}};
        case Holds::damaged:
            // The recording that reads as nothing may still hold what the AAC lacks: it stays.
            if (converted.holds == Holds::audio) return {Leftover::Kind::audio, m4a};
            return {Leftover::Kind::unreadable, caf};
    }
    return {Leftover::Kind::unreadable, caf};
}

bool TakeRecorder::isInUse(const fs::path& note) {
    const FileDescriptor looked(::open(note.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!looked) return false;
    // Taken for a moment and let go with the descriptor.
    return ::flock(looked.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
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
    if (kept.value() < 1) return why + " Less than a second of it was kept.";
    return why + " What was recorded up to " + minutesAndSeconds(kept) + " was kept.";
}

}  // namespace cadrillo
