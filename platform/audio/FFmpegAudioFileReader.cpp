/*
 * Decodes an M4A or AAC file into per-channel float queues and hands the frames out in order.
 * read() and discard() both draw on available(), which calls decodeMore() when the queues are
 * empty; that feeds packets to the codec and converts its frames to float planar. pendingStart_
 * marks the first queued frame not yet handed out, and position_ moves on with it by the same
 * amount, so the two must change together. The stated length caps what is handed out, and shrinks
 * if decoding ends sooner. Going backwards replaces the whole decoder.
 */
#include "platform/audio/FFmpegAudioFileReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/analysis/AudioFileError.h"
#include "platform/audio/FFmpegLog.h"

namespace cadrillo {

namespace {

std::string ffmpegText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The containers of M4A and AAC files; nothing else (no playlists, no network).
constexpr const char* allowedFormats = "mov,mp4,m4a,3gp,3g2,mj2,aac";

}  // namespace

// Owns the FFmpeg objects for one pass through the file. It can't be rewound: starting over means
// opening another.
struct FFmpegAudioFileReader::Decoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    bool flushing = false;  // the demuxer ended; the decoder is being drained

    // These calls accept pointers that are still null, so a decoder whose start() threw halfway is
    // released the same way as a complete one.
    ~Decoder() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&resampler);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    Decoder() = default;
    // A copy would free the same FFmpeg objects twice.
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Opens the file and its best audio stream; throws AudioFileError. What was opened
    // before a failure is released with the decoder.
    static std::unique_ptr<Decoder> open(const std::filesystem::path& path,
                                         const std::string& name) {
        silenceFFmpegLog();
        // Constructed before start() runs, so a throw in there still runs the destructor; had the
        // constructor itself thrown, it would not.
        auto decoder = std::make_unique<Decoder>();
        decoder->start(path, name);
        return decoder;
    }

    // Borrowed from format: the pointer dies with this decoder, so fetch it again after reopening.
    AVStream* audio() const { return format->streams[stream]; }

  private:
    void start(const std::filesystem::path& path, const std::string& name) {
        AVDictionary* options = nullptr;
        av_dict_set(&options, "format_whitelist", allowedFormats, 0);
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        int status = avformat_open_input(&format, path.c_str(), nullptr, &options);
        // FFmpeg leaves the options it did not use in the dictionary, so it has to be freed
        // whether or not the open succeeded.
        av_dict_free(&options);
        if (status < 0) throw AudioFileError(name, ffmpegText(status));
        if ((status = avformat_find_stream_info(format, nullptr)) < 0)
            throw AudioFileError(name, ffmpegText(status));
        const AVCodec* decoder = nullptr;
        // Also picks the matching decoder; a negative result means there is no audio stream or no
        // decoder for it.
        stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (stream < 0) throw AudioFileError(name, ffmpegText(stream));
        codec = avcodec_alloc_context3(decoder);
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!codec || !packet || !frame) throw std::bad_alloc();
        if ((status = avcodec_parameters_to_context(codec, format->streams[stream]->codecpar)) <
                0 ||
            (status = avcodec_open2(codec, decoder, nullptr)) < 0)
            throw AudioFileError(name, ffmpegText(status));
        // The rate becomes a divisor when durations are converted to frames, and available() looks
        // at the first channel, so neither may be zero.
        if (codec->ch_layout.nb_channels < 1 || codec->sample_rate < 1)
            throw AudioFileError::corrupt(name);
        // Same rate and channels, only the sample layout becomes float planar.
        status = swr_alloc_set_opts2(&resampler, &codec->ch_layout, AV_SAMPLE_FMT_FLTP,
                                     codec->sample_rate, &codec->ch_layout, codec->sample_fmt,
                                     codec->sample_rate, 0, nullptr);
        if (status < 0 || (status = swr_init(resampler)) < 0)
            throw AudioFileError(name, ffmpegText(status));
    }
};

FFmpegAudioFileReader::FFmpegAudioFileReader(const std::filesystem::path& file)
    : path_(file), name_(file.filename().string()) {
    decoder_ = Decoder::open(path_, name_);
    const AVStream* audio = decoder_->audio();
    // The MP4 family's demuxer has a joined list of names, so with the formats allowed above,
    // anything not called exactly "aac" is MP4.
    const bool mp4 = std::strcmp(decoder_->format->iformat->name, "aac") != 0;
    // Rescaled from the stream's time base to frames: a duration of 2000 in units of 1/1000 s at
    // 44100 Hz gives 88200.
    if (mp4 && audio->duration != AV_NOPTS_VALUE && audio->duration >= 0) {
        // The sample table, with the priming and padding of the edit list taken off.
        length_ = SampleFrames(
            av_rescale_q(audio->duration, audio->time_base, {1, decoder_->codec->sample_rate}));
    } else {
        // A raw stream states no length: count the frames of its packets, then start over.
        std::int64_t frames = 0;
        // Packets are counted by their durations without decoding them; those of other streams
        // don't count.
        while (av_read_frame(decoder_->format, decoder_->packet) >= 0) {
            if (decoder_->packet->stream_index == decoder_->stream)
                frames += av_rescale_q(decoder_->packet->duration, audio->time_base,
                                       {1, decoder_->codec->sample_rate});
            av_packet_unref(decoder_->packet);
        }
        length_ = SampleFrames(std::max<std::int64_t>(frames, 0));
        // The count used up the demuxer's packets, so reading needs a fresh decoder at the first
        // one.
        decoder_ = Decoder::open(path_, name_);
    }
    // One queue per channel, a number that stays fixed from here on; read() holds the caller's
    // block against it.
    pending_.resize(channelCount());
}

FFmpegAudioFileReader::~FFmpegAudioFileReader() = default;

bool FFmpegAudioFileReader::holdsAACInMP4() const {
    return decoder_->codec->codec_id == AV_CODEC_ID_AAC &&
           std::strcmp(decoder_->format->iformat->name, "aac") != 0;
}

double FFmpegAudioFileReader::sampleRate() const {
    return decoder_->codec->sample_rate;
}

std::size_t FFmpegAudioFileReader::channelCount() const {
    return static_cast<std::size_t>(decoder_->codec->ch_layout.nb_channels);
}

// Asks the codec for a frame first and feeds it a packet only when it wants more input, since one
// packet may yield no frame or several. New frames are appended to pending_.
bool FFmpegAudioFileReader::decodeMore() {
    Decoder& d = *decoder_;
    while (true) {
        int status = avcodec_receive_frame(d.codec, d.frame);
        if (status == 0) {
            const int count = d.frame->nb_samples;
            // An upper bound, not the exact count: the queues grow by this much and are cut back
            // once the converter says what it made.
            const int room = swr_get_out_samples(d.resampler, count);
            if (room < 0) throw AudioFileError(name_, ffmpegText(room));
            auto& out = channelPointers_;
            out.resize(pending_.size());
            for (std::size_t c = 0; c < pending_.size(); ++c) {
                auto& channel = pending_[c];
                channel.resize(channel.size() + static_cast<std::size_t>(room));
                // Taken after the resize, which may have moved the channel's samples.
                out[c] = reinterpret_cast<std::uint8_t*>(channel.data() + channel.size() -
                                                         static_cast<std::size_t>(room));
            }
            int made = swr_convert(d.resampler, out.data(), room,
                                   const_cast<const std::uint8_t**>(d.frame->extended_data), count);
            av_frame_unref(d.frame);
            if (made < 0) throw AudioFileError(name_, ffmpegText(made));
            // With room for 1056 frames and 1024 made, the last 32 are cut off, so no unwritten
            // samples are handed out.
            for (auto& channel : pending_)
                channel.resize(channel.size() - static_cast<std::size_t>(room - made));
            // A frame that converted to nothing is no end of the stream; the loop goes on to the
            // next.
            if (made > 0) return true;
            continue;
        }
        if (status == AVERROR_EOF) return false;
        if (status != AVERROR(EAGAIN)) throw AudioFileError(name_, ffmpegText(status));
        // The null packet was already sent, so there is nothing left to feed.
        if (d.flushing) return false;
        status = av_read_frame(d.format, d.packet);
        if (status == AVERROR_EOF) {
            d.flushing = true;
            // A null packet tells the codec that no more input follows, so it gives out the frames
            // it still holds.
            status = avcodec_send_packet(d.codec, nullptr);
        } else if (status < 0) {
            throw AudioFileError(name_, ffmpegText(status));
        } else {
            if (d.packet->stream_index == d.stream) status = avcodec_send_packet(d.codec, d.packet);
            av_packet_unref(d.packet);
        }
        if (status < 0 && status != AVERROR(EAGAIN) && status != AVERROR_EOF)
            throw AudioFileError(name_, ffmpegText(status));
    }
}

std::size_t FFmpegAudioFileReader::available() {
    while (pending_[0].size() == pendingStart_) {
        pendingStart_ = 0;
        for (auto& channel : pending_)
            channel.clear();
        if (ended_ || !decodeMore()) {
            // Decoding ended before the stated length: the file is as long as it decoded.
            ended_ = true;
            length_ = position_;
            return 0;
        }
    }
    // Frames past the length, such as an encoder's padding, stay back: with 1024 pending, a length
    // of 10000 and a position of 9500, this gives 500.
    return static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(pending_[0].size() - pendingStart_),
                               length_.value() - position_.value()));
}

std::size_t FFmpegAudioFileReader::read(AudioBlock& block) {
    // Emptied first, so a block whose read throws does not pass for a filled one.
    block.setFrameLength(0);
    if (block.channelCount() != pending_.size()) throw AudioFileError::corrupt(name_);
    std::size_t done = 0;
    while (done < block.capacity() && position_ < length_) {
        // At most what is decoded now, so a large block is filled over several rounds; fewer
        // frames than its capacity come back only at the end of the file.
        std::size_t take = std::min(available(), block.capacity() - done);
        if (take == 0) break;
        for (std::size_t c = 0; c < pending_.size(); ++c) {
            const float* from = pending_[c].data() + pendingStart_;
            std::copy(from, from + take, block.channel(c).data() + done);
        }
        pendingStart_ += take;
        done += take;
        position_ += SampleFrames(static_cast<std::int64_t>(take));
    }
    block.setFrameLength(done);
    return done;
}

// Skipped frames are still decoded, which keeps the position exact to the frame. Stops early when
// the stream ends.
void FFmpegAudioFileReader::discard(std::int64_t frames) {
    while (frames > 0 && position_ < length_) {
        auto skip = std::min<std::int64_t>(static_cast<std::int64_t>(available()), frames);
        if (skip == 0) break;
        pendingStart_ += static_cast<std::size_t>(skip);
        position_ += SampleFrames(skip);
        frames -= skip;
    }
}

// From position 5000, a seek to 8000 decodes and drops 3000 frames; a seek to 3000 reopens the
// file and drops the first 3000. Targets outside the file are clamped to its start or length.
void FFmpegAudioFileReader::seek(SampleFrames frame) {
    auto target = std::clamp<std::int64_t>(frame.value(), 0, length_.value());
    if (target < position_.value()) {
        // Compressed audio is decoded from the start again: exact, and takes are short.
        decoder_ = Decoder::open(path_, name_);
        for (auto& channel : pending_)
            channel.clear();
        pendingStart_ = 0;
        position_ = SampleFrames(0);
        ended_ = false;
    }
    discard(target - position_.value());
}

}  // namespace cadrillo
