#include "platform/audio/SndfileAudioFileReader.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include "core/analysis/AudioFileError.h"
#include "core/library/FileDescriptor.h"

namespace cadrillo {

namespace {

// libsndfile reports a failed open through one process-wide error slot.
std::mutex& openMutex() {
    static std::mutex mutex;
    return mutex;
}

// Interleaved frames are read through a buffer of this many samples, whatever the
// channel count.
constexpr std::size_t interleavedSamples = 65536;

// The bytes of an open file, read where they lie; the descriptor is closed once, when these
// go (also when the open fails, the reader's members going with it).
class DescriptorBytes : public SndfileAudioFileReader::Bytes {
  public:
    explicit DescriptorBytes(int descriptor) : descriptor_(descriptor) {}
    std::int64_t size() const override {
        struct stat facts {};
        return ::fstat(descriptor_.get(), &facts) == 0 ? facts.st_size : 0;
    }
    std::int64_t read(std::int64_t offset, void* into, std::int64_t count) const override {
        for (;;) {
            const ssize_t n = ::pread(descriptor_.get(), into, static_cast<std::size_t>(count),
                                      static_cast<off_t>(offset));
            if (n >= 0 || errno != EINTR) return n;
        }
    }

  private:
    FileDescriptor descriptor_;
};

}  // namespace

SndfileAudioFileReader::SndfileAudioFileReader(int descriptor, const std::filesystem::path& file)
    // Read through virtual I/O, never sf_open_fd: some libsndfile releases close a descriptor
    // they were told to leave open when its open fails, and ours is then closed twice (the
    // second time perhaps another thread's new one of that number).
    : SndfileAudioFileReader(std::make_unique<DescriptorBytes>(descriptor), file) {}

SndfileAudioFileReader::SndfileAudioFileReader(std::unique_ptr<Bytes> bytes,
                                               const std::filesystem::path& file)
    : name_(file.filename().string()), bytes_(std::move(bytes)) {
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* data) {
        return static_cast<sf_count_t>(static_cast<SndfileAudioFileReader*>(data)->bytes_->size());
    };
    io.seek = [](sf_count_t offset, int whence, void* data) {
        auto& reader = *static_cast<SndfileAudioFileReader*>(data);
        const sf_count_t base = whence == SEEK_CUR   ? reader.bytesAt_
                                : whence == SEEK_END ? reader.bytes_->size()
                                                     : 0;
        reader.bytesAt_ = std::max<sf_count_t>(0, base + offset);
        return static_cast<sf_count_t>(reader.bytesAt_);
    };
    io.read = [](void* into, sf_count_t count, void* data) {
        auto& reader = *static_cast<SndfileAudioFileReader*>(data);
        const std::int64_t n = reader.bytes_->read(reader.bytesAt_, into, count);
        if (n > 0) reader.bytesAt_ += n;
        return static_cast<sf_count_t>(std::max<std::int64_t>(n, 0));
    };
    io.write = [](const void*, sf_count_t, void*) { return sf_count_t{0}; };
    io.tell = [](void* data) {
        return static_cast<sf_count_t>(static_cast<SndfileAudioFileReader*>(data)->bytesAt_);
    };
    SF_INFO info{};
    {
        std::lock_guard lock(openMutex());
        file_ = sf_open_virtual(&io, SFM_READ, &info, this);
        if (!file_) throw AudioFileError(name_, sf_strerror(nullptr));
    }
    takeShape(info.channels, info.samplerate, info.frames);
}

void SndfileAudioFileReader::takeShape(int channels, int sampleRate, std::int64_t frames) {
    if (channels < 1 || sampleRate < 1 || frames < 0) {
        sf_close(file_);
        file_ = nullptr;
        throw AudioFileError::corrupt(name_);
    }
    sampleRate_ = sampleRate;
    channels_ = static_cast<std::size_t>(channels);
    length_ = SampleFrames(frames);
}

SndfileAudioFileReader::~SndfileAudioFileReader() {
    sf_close(file_);
}

void SndfileAudioFileReader::seek(SampleFrames frame) {
    auto target = std::clamp<std::int64_t>(frame.value(), 0, length_.value());
    if (sf_seek(file_, target, SEEK_SET) < 0) throw AudioFileError(name_, sf_strerror(file_));
    position_ = SampleFrames(target);
}

std::size_t SndfileAudioFileReader::read(AudioBlock& block) {
    block.setFrameLength(0);
    if (block.channelCount() != channels_) throw AudioFileError::corrupt(name_);
    if (interleaved_.empty()) interleaved_.resize(std::max(interleavedSamples, channels_));
    const std::size_t framesPerChunk = interleaved_.size() / channels_;
    std::size_t done = 0;
    while (done < block.capacity()) {
        auto left = static_cast<std::int64_t>(length_.value() - position_.value());
        auto want = static_cast<sf_count_t>(
            std::min<std::int64_t>({static_cast<std::int64_t>(block.capacity() - done),
                                    static_cast<std::int64_t>(framesPerChunk), left}));
        if (want <= 0) break;
        sf_count_t got = sf_readf_float(file_, interleaved_.data(), want);
        if (got < 0) throw AudioFileError(name_, sf_strerror(file_));
        for (std::size_t c = 0; c < channels_; ++c) {
            auto out = block.channel(c);
            for (sf_count_t f = 0; f < got; ++f)
                out[done + static_cast<std::size_t>(f)] =
                    interleaved_[static_cast<std::size_t>(f) * channels_ + c];
        }
        done += static_cast<std::size_t>(got);
        position_ += SampleFrames(got);
        if (got < want) {
            // The file holds less than its header said: that is its length.
            if (sf_error(file_) != SF_ERR_NO_ERROR) throw AudioFileError(name_, sf_strerror(file_));
            length_ = position_;
            break;
        }
    }
    block.setFrameLength(done);
    return done;
}

}  // namespace cadrillo
