/*
 * Bounces a session to an audio file by playing it through an engine rendered offline. bounce
 * loads the playback, starts it at quarter note 0 and hands the engine to a background task, which
 * pulls it through EngineReader into a partial file beside the destination and renames that over
 * the destination once it is complete. Failures and cancellation end up as the future's result, an
 * exception pointer that is null on success.
 */
#include "app/multitrack/DAWBouncer.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include "app/base/BackgroundTask.h"
#include "app/base/WhenFinished.h"
#include "core/analysis/AudioFileError.h"
#include "core/library/PrivateFolder.h"
#include "core/model/UUID.h"
#include "platform/audio/AACFileWriter.h"

namespace cadrillo::DAWBouncer {

namespace {

// The offline engine read as a file: rendering its blocks, a stop asked for between them.
class EngineReader : public AudioFileReader {
  public:
    // Keeps a reference to the engine, so the engine's owner must outlive the reader.
    EngineReader(AudioEngine& engine, SampleFrames length, std::stop_token stop)
        : engine_(engine), length_(length), stop_(std::move(stop)) {}

    double sampleRate() const override { return engine_.sampleRate(); }
    std::size_t channelCount() const override { return 2; }
    SampleFrames length() const override { return length_; }
    SampleFrames position() const override { return position_; }
    // Does nothing, since the engine can only be rendered forwards: the file is read once, from
    // its start to its end.
    void seek(SampleFrames) override {}

    std::size_t read(AudioBlock& block) override {
        std::size_t done = 0;
        // Fills the block in pieces of at most blockFrames, cut to what is left of the file and of
        // the block. If blockFrames were 512, 1200 remaining frames would come as 512, 512 and
        // 176.
        while (done < block.capacity() && position_ < length_) {
            // Cancelled leaves through the writer, and bounce's handler then removes the partial
            // file.
            if (stop_.stop_requested()) throw Cancelled();
            const auto piece = static_cast<std::size_t>(
                std::min<std::int64_t>({blockFrames, length_.value() - position_.value(),
                                        static_cast<std::int64_t>(block.capacity() - done)}));
            float* out[2] = {block.channel(0).data() + done, block.channel(1).data() + done};
            engine_.renderOffline(SampleFrames(static_cast<std::int64_t>(piece)), host(), out);
            done += piece;
            position_ += SampleFrames(static_cast<std::int64_t>(piece));
        }
        // At the end of the file the loop does not run, and the 0 returned here tells writeWAV to
        // stop.
        block.setFrameLength(done);
        return done;
    }

    // Renders one block that is not written: what the clock plans in it sounds next.
    void discardFirstBlock() {
        // Has to run before the first read, or the file would begin with the block that is meant
        // to be dropped.
        AudioBlock block(2, blockFrames);
        float* out[2] = {block.channel(0).data(), block.channel(1).data()};
        engine_.renderOffline(SampleFrames(blockFrames), host(), out);
        // Counted apart from position_, so the dropped block moves the host time on without
        // shortening the file.
        rendered_ += blockFrames;
    }

  private:
    // Stamps a block by all frames rendered before it, dropped ones included, so time rises
    // steadily: after 48000 frames at 48 kHz it stands at one second, plus 1.
    HostTime host() const {
        return HostTime(toHostTime(Seconds(static_cast<double>(rendered_ + position_.value()) /
                                           engine_.sampleRate()))
                            .value() +
                        1);
    }

    AudioEngine& engine_;
    SampleFrames length_;
    std::stop_token stop_;
    SampleFrames position_{0};
    std::int64_t rendered_ = 0;
};

// Writes into `file`; failures name the destination the user chose.
void writeWAV(EngineReader& reader, const std::filesystem::path& file,
              const std::filesystem::path& destination) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(reader.sampleRate());
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    // No handle exists after a failed open, so the library is asked for its global error.
    if (!out) throw AudioFileError(destination.filename().string(), sf_strerror(nullptr));
    // Closes the file on leaving the function, by an exception too, and thus before bounce renames
    // or removes it.
    const std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> closing(out, sf_close);
    AudioBlock block(2, blockFrames);
    std::vector<float> interleaved(2 * blockFrames);
    while (const std::size_t frames = reader.read(block)) {
        const auto left = block.channel(0), right = block.channel(1);
        for (std::size_t i = 0; i < frames; ++i) {
            interleaved[2 * i] = left[i];
            interleaved[2 * i + 1] = right[i];
        }
        // The call counts frames, not samples, so a full write returns `frames`; fewer means a
        // failure such as a full disk.
        if (sf_writef_float(out, interleaved.data(), static_cast<sf_count_t>(frames)) !=
            static_cast<sf_count_t>(frames))
            throw AudioFileError(destination.filename().string(), sf_strerror(out));
    }
}

// The name the bounce is written under beside its destination, the pattern of the
// library's temporary files, so that a file the user chose to replace stays whole until
// the new one is complete.
std::filesystem::path partialBeside(const std::filesystem::path& destination) {
    // "Song.wav" becomes ".Song.wav.", a fresh UUID and ".tmp". Sharing the destination's folder
    // keeps the final rename within one file system, where it replaces the file in one step.
    return destination.parent_path() /
           ("." + destination.filename().string() + "." + UUID::random().text() + ".tmp");
}

// Made new, never through a link, with its mode before a byte is in it; a failure names
// the file the user chose.
void makePartial(const std::filesystem::path& partial, mode_t mode,
                 const std::filesystem::path& destination) {
    try {
        PrivateFolder::createFile(partial, mode);
    } catch (const std::filesystem::filesystem_error& error) {
        const std::string chosen = destination.filename().string();
        throw AudioFileError(chosen, "The file \u201C" + chosen + "\u201D couldn't be written (" +
                                         error.code().message() + ").");
    }
}

}  // namespace

// Ignores case, so "Mix.M4A" counts too; other extensions get a WAV. It is asked of the
// destination, as the partial file ends in ".tmp".
bool writesAAC(const std::filesystem::path& destination) {
    std::string extension = destination.extension().string();
    // tolower is undefined for negative values, so a byte above 127 must pass through unsigned
    // char.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".m4a";
}

QFuture<std::exception_ptr> bounce(Request request, DAWPlayback::Services services,
                                   std::stop_token stop, QObject* context) {
    auto promise = startedPromise<std::exception_ptr>();
    // Each path below calls this once and then ends, as the promise takes a single result.
    const auto done = [promise](std::exception_ptr failure) {
        promise->addResult(std::move(failure));
        promise->finish();
    };
    auto playback = std::make_shared<DAWPlayback>(services);
    QThreadPool* pool = services.pool ? services.pool : QThreadPool::globalInstance();
    whenFinished(
        playback->load(request.session, request.plan, request.song, request.library), context,
        [playback, pool, context, done, stop, destination = request.destination,
         seconds = request.seconds, mode = request.mode]() mutable {
            if (const auto& error = playback->loadError()) {
                done(std::make_exception_ptr(Failure::sounds(*error)));
                return;
            }
            try {
                playback->play(std::nullopt, QuarterNotes(0));
            } catch (...) {
                done(std::current_exception());
                return;
            }
            // Drops a fraction of a frame: 2.5 s at 48 kHz are 120000 frames.
            const auto total =
                SampleFrames(static_cast<std::int64_t>(playback->sampleRate() * seconds.value()));
            // The task gets a plain pointer because the shared one moves into the completion
            // handler. That handler keeps the engine alive while the task runs, and the worker
            // thread never holds the last reference.
            DAWPlayback* engineOwner = playback.get();
            runInBackground(
                *pool, context, TaskPriority::userInitiated,
                [engineOwner, total, stop, destination, mode] {
                    EngineReader reader(engineOwner->engine(), total, stop);
                    const std::filesystem::path partial = partialBeside(destination);
                    // Stays outside the try: when the file can't be created, there is nothing to
                    // remove.
                    makePartial(partial, mode, destination);
                    const auto removePartial = [&partial] {
                        std::error_code ignored;
                        std::filesystem::remove(partial, ignored);
                    };
                    try {
                        reader.discardFirstBlock();
                        if (writesAAC(destination))
                            AACFileWriter::write(reader, partial, aacBitRate,
                                                 static_cast<std::size_t>(blockFrames));
                        else
                            writeWAV(reader, partial, destination);
                        // The save panel asked before an existing file is replaced.
                        std::filesystem::rename(partial, destination);
                    } catch (const AudioFileError& failure) {
                        removePartial();
                        // Told of the file the user chose, not of its temporary name.
                        std::string message = failure.what();
                        const std::string temporary = partial.filename().string();
                        const std::string chosen = destination.filename().string();
                        // The temporary name contains the chosen one, so the search goes on behind
                        // each replacement.
                        for (auto at = message.find(temporary); at != std::string::npos;
                             at = message.find(temporary, at + chosen.size()))
                            message.replace(at, temporary.size(), chosen);
                        throw AudioFileError(chosen, message);
                    } catch (...) {
                        // Cancellation arrives here too and is passed on unchanged.
                        removePartial();
                        throw;
                    }
                    return true;
                },
                [playback = std::move(playback), done](Outcome<bool> outcome) mutable {
                    // The engine is stopped and goes here, on the main thread.
                    playback->engine().pause();
                    playback.reset();
                    done(outcome.error);
                });
        });
    return promise->future();
}

}  // namespace cadrillo::DAWBouncer
