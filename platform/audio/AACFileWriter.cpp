/*
 * Encodes the audio of a reader to AAC in an MP4-family file, with optional tags and a cover
 * picture. Blocks of samples pass through the resampler into a queue, which cuts them into the
 * frame size the encoder wants; the packets that come out go to the muxer. One Encoder object
 * holds the FFmpeg state for a whole run, and failures leave as AudioFileError while its
 * destructor cleans up. The order is fixed: open the encoder, describe all streams and tags, write
 * the header, send the audio, flush each stage in turn, then write the trailer. A track number of
 * 0 is patched into the finished file afterwards.
 */
#include "platform/audio/AACFileWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis/AudioFileError.h"
#include "platform/audio/FFmpegLog.h"

namespace cadrillo::AACFileWriter {

namespace {

// The rates the AAC encoder takes, up to the largest we write.
constexpr std::array<int, 12> aacRates{48000, 44100, 32000, 24000, 22050, 16000,
                                       12000, 11025, 8000,  7350,  64000, 88200};

std::string describe(int status) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(status, text, sizeof text);
    return text;
}

// Owns the FFmpeg objects of one run. The pointers start as null and the free calls accept null,
// so a failure at any point of the setup can unwind through the destructor. It must not be copied,
// as both copies would free the same objects.
struct Encoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // Set only once avio_open has succeeded, so the destructor closes nothing that was never
    // opened.
    bool opened = false;
    // Counted in samples, as the codec's time base is one over the sample rate. With frames of
    // 1024 samples the stamps run 0, 1024, 2048.
    std::int64_t nextPts = 0;
    std::string file;

    ~Encoder() {
        // Must come before the format context is freed, because pb is a member of it. On success
        // this is also what closes the file, as encode returns.
        if (opened) avio_closep(&format->pb);
        av_packet_free(&packet);
        av_frame_free(&frame);
        if (fifo) av_audio_fifo_free(fifo);
        swr_free(&resampler);
        avcodec_free_context(&codec);
        avformat_free_context(format);
    }

    [[noreturn]] void fail(const std::string& what, int status) const {
        throw AudioFileError(file, "The file “" + file + "” couldn't be written (" + what + ": " +
                                       describe(status) + ").");
    }

    void check(int status, const char* what) const {
        if (status < 0) fail(what, status);
    }

    void drain() {
        for (;;) {
            const int status = avcodec_receive_packet(codec, packet);
            // Both are normal ends: EAGAIN means the encoder wants more input, EOF that it has
            // been flushed and is empty.
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return;
            check(status, "encoding");
            // The muxer may choose another time base for the stream while writing the header, so
            // the stamps are converted from the codec's.
            av_packet_rescale_ts(packet, codec->time_base, format->streams[0]->time_base);
            // The audio stream is created first and so has index 0; a cover comes after it.
            packet->stream_index = 0;
            // This call takes over the packet's data and leaves the packet blank, which lets the
            // loop use the same one again.
            check(av_interleaved_write_frame(format, packet), "writing");
        }
    }

    // Encodes whole frames from the queue; at the end also the last, shorter one.
    void encodeQueued(bool atEnd) {
        const int size = codec->frame_size;
        // With a frame size of 1024 and 2500 samples queued, two frames go out and 452 samples
        // wait for the next call. With atEnd they go out as a short frame. The encoder takes a
        // short frame only as its last, so atEnd may be true only once the input has ended.
        while (av_audio_fifo_size(fifo) >= size || (atEnd && av_audio_fifo_size(fifo) > 0)) {
            const int frames = std::min(size, av_audio_fifo_size(fifo));
            // The encoder may still hold a reference to the previous buffer, so each round gets a
            // new one. The unref also clears the fields, which is why they are all set again.
            av_frame_unref(frame);
            frame->nb_samples = frames;
            frame->format = codec->sample_fmt;
            frame->sample_rate = codec->sample_rate;
            check(av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout), "channels");
            check(av_frame_get_buffer(frame, 0), "buffer");
            if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(frame->data), frames) < frames)
                fail("queue", AVERROR(EIO));
            frame->pts = nextPts;
            nextPts += frames;
            check(avcodec_send_frame(codec, frame), "encoding");
            // Emptying the encoder after each frame keeps it ready to accept the next one.
            drain();
        }
    }

    // Converts one block to the output rate and channel count and appends it to the queue. With 0
    // frames the input pointer is null, which asks the resampler for the samples it has held back;
    // planes may then be empty.
    void queue(const std::vector<const float*>& planes, int frames) {
        // An upper bound that includes samples still held in the resampler; swr_convert returns
        // how many were really made, and only those are queued.
        const int room = swr_get_out_samples(resampler, frames);
        if (room <= 0) return;
        std::vector<std::vector<float>> out(static_cast<std::size_t>(codec->ch_layout.nb_channels),
                                            std::vector<float>(static_cast<std::size_t>(room)));
        std::vector<std::uint8_t*> outPlanes;
        for (auto& plane : out)
            outPlanes.push_back(reinterpret_cast<std::uint8_t*>(plane.data()));
        const int made = swr_convert(
            resampler, outPlanes.data(), room,
            frames > 0 ? const_cast<const std::uint8_t**>(
                             reinterpret_cast<const std::uint8_t* const*>(planes.data()))
                       : nullptr,
            frames);
        check(made, "resampling");
        // The queue grows by itself when full, so a short write is reported as lack of memory.
        if (made > 0 &&
            av_audio_fifo_write(fifo, reinterpret_cast<void**>(outPlanes.data()), made) < made)
            fail("queue", AVERROR(ENOMEM));
    }
};

// FFmpeg's muxer leaves the track number out when it is 0; this puts a "trkn" item into
// the file's item list itself. The movie box must come last (it does: no fast start), so
// no sample offset moves.
void addTrackNumberAtom(const std::filesystem::path& file, int number, int count) {
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Box sizes are big-endian. The step through unsigned char keeps bytes from 0x80 up from being
    // sign-extended into the higher bits.
    const auto u32 = [&](std::size_t at) {
        return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
    };
    const auto put32Into = [](std::string& to, std::size_t at, std::uint32_t v) {
        for (std::size_t i = 0; i < 4; ++i)
            to[at + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    // The box of that type among the children from `from` to `end`.
    const auto find = [&](std::size_t from, std::size_t end,
                          std::string_view type) -> std::optional<std::size_t> {
        // Each box starts with its size, header included, and a four-letter type. After boxes of
        // 28 and 8 bytes the search stands at 36. A size under 8 or one reaching past the end
        // stops it with no result, so it can't loop in place or read outside the parent.
        while (from + 8 <= end) {
            const std::size_t size = u32(from);
            if (size < 8 || from + size > end) return std::nullopt;
            if (bytes.compare(from + 4, 4, type) == 0) return from;
            from += size;
        }
        return std::nullopt;
    };
    const auto moov = find(0, bytes.size(), "moov");
    const auto fail = [&] {
        throw AudioFileError(file.filename().string(), "The file “" + file.filename().string() +
                                                           "” couldn't be written (track number).");
    };
    // Enforces that the movie box ends the file, so that the bytes inserted into it push no audio
    // data along.
    if (!moov || *moov + u32(*moov) != bytes.size()) fail();
    // The children start after the parent's 8-byte header; each box found bounds the search for
    // the next.
    const auto udta = find(*moov + 8, *moov + u32(*moov), "udta");
    if (!udta) fail();
    const auto meta = find(*udta + 8, *udta + u32(*udta), "meta");
    if (!meta) fail();
    const auto ilst = find(*meta + 12, *meta + u32(*meta), "ilst");  // meta is a full box
    if (!ilst) fail();
    // size, "trkn", then one "data" box of type 0 (implicit) holding the eight bytes.
    std::string atom(32, '\0');
    // The outer box is 8 bytes of header plus the 24-byte data box, which is 8 of header, 4 of
    // type, 4 of locale and 8 of payload. The payload starts at byte 24 and holds number and count
    // as 16-bit values at 26 and 28. Only their low bytes are set, so both must be within 0 to
    // 255.
    put32Into(atom, 0, 32);
    atom.replace(4, 4, "trkn");
    put32Into(atom, 8, 24);
    atom.replace(12, 4, "data");
    atom[27] = static_cast<char>(number);
    atom[29] = static_cast<char>(count);
    // The new item goes after the last one in the list. All four enclosing boxes start before this
    // point, so their offsets still hold after the insertion, and each has to grow by the same 32
    // bytes.
    const std::size_t at = *ilst + u32(*ilst);
    bytes.insert(at, atom);
    for (const std::size_t box : {*moov, *udta, *meta, *ilst})
        put32Into(bytes, box, u32(box) + 32);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Buffered write errors may show up only on flushing, so the stream is checked after it.
    if (!out.flush()) fail();
}

// Does the whole run for both write functions; tags is null when none are wanted.
void encode(AudioFileReader& source, const std::filesystem::path& destination, int bitRate,
            const Tags* tags, std::size_t bufferFrames) {
    silenceFFmpegLog();
    Encoder e;
    // Set before the first check, since the error messages name the file.
    e.file = destination.filename().string();
    const std::string path = destination.string();
    e.check(avformat_alloc_output_context2(&e.format, nullptr, "ipod", path.c_str()), "container");
    const AVCodec* aac = avcodec_find_encoder_by_name("aac");
    if (!aac) e.fail("encoder", AVERROR_ENCODER_NOT_FOUND);
    AVStream* stream = avformat_new_stream(e.format, nullptr);
    e.codec = avcodec_alloc_context3(aac);
    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();
    // These calls report failure by a null pointer instead of a status, so they are checked
    // together here.
    if (!stream || !e.codec || !e.frame || !e.packet) e.fail("memory", AVERROR(ENOMEM));

    const std::size_t channels = source.channelCount();
    // A source with more channels than we write is mixed down by the resampler, which is given the
    // source's own layout further down.
    const std::size_t outChannels = std::clamp<std::size_t>(channels, 1, largestChannelCount);
    av_channel_layout_default(&e.codec->ch_layout, static_cast<int>(outChannels));
    e.codec->sample_rate = outputSampleRate(source.sampleRate());
    e.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    e.codec->bit_rate = bitRate;
    e.codec->time_base = AVRational{1, e.codec->sample_rate};
    // Containers with this flag keep the codec's setup data in their header instead of the
    // packets. It has to be set before the encoder is opened.
    if (e.format->oformat->flags & AVFMT_GLOBALHEADER)
        e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    e.check(avcodec_open2(e.codec, aac, nullptr), "encoder");
    // Copied only after opening, when the encoder has filled in its setup data.
    e.check(avcodec_parameters_from_context(stream->codecpar, e.codec), "stream");
    stream->time_base = e.codec->time_base;

    AVChannelLayout inLayout;
    av_channel_layout_default(&inLayout, static_cast<int>(std::max<std::size_t>(channels, 1)));
    e.check(swr_alloc_set_opts2(&e.resampler, &e.codec->ch_layout, AV_SAMPLE_FMT_FLTP,
                                e.codec->sample_rate, &inLayout, AV_SAMPLE_FMT_FLTP,
                                static_cast<int>(source.sampleRate()), 0, nullptr),
            "resampler");
    av_channel_layout_uninit(&inLayout);
    e.check(swr_init(e.resampler), "resampler");
    // The frame size is known only once the encoder is open.
    e.fifo =
        av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, static_cast<int>(outChannels), e.codec->frame_size);
    if (!e.fifo) e.fail("memory", AVERROR(ENOMEM));

    AVStream* cover = nullptr;
    // Metadata and the cover stream go into the header, so they must be in place before it is
    // written.
    if (tags) {
        const auto set = [&](const char* key, const std::string& value) {
            e.check(av_dict_set(&e.format->metadata, key, value.c_str(), 0), "tags");
        };
        set("title", tags->title);
        set("artist", tags->artist);
        set("album_artist", tags->albumArtist);
        set("album", tags->album);
        // Track 3 of 12 becomes "3/12". A number of 0 or less is left to the step after encoding.
        if (tags->track && tags->track->first > 0)
            set("track",
                std::to_string(tags->track->first) + "/" + std::to_string(tags->track->second));
        if (tags->cover) {
            // The cover is a second, video-type stream marked as an attached picture, and its JPEG
            // bytes are sent as one packet after the header.
            cover = avformat_new_stream(e.format, nullptr);
            if (!cover) e.fail("memory", AVERROR(ENOMEM));
            cover->disposition = AV_DISPOSITION_ATTACHED_PIC;
            cover->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
            cover->codecpar->codec_id = AV_CODEC_ID_MJPEG;
            cover->codecpar->width = tags->cover->width;
            cover->codecpar->height = tags->cover->height;
        }
    }

    e.check(avio_open(&e.format->pb, path.c_str(), AVIO_FLAG_WRITE), "opening");
    e.opened = true;
    // The edit list that cuts the encoder's priming and padding counts in the movie's time
    // scale: at the sample rate it keeps every frame, at the default milliseconds it cuts
    // or adds up to one.
    AVDictionary* options = nullptr;
    e.check(av_dict_set_int(&options, "movie_timescale", e.codec->sample_rate, 0), "options");
    const int header = avformat_write_header(e.format, &options);
    // Freed before the status is checked, because the check may throw and the dictionary isn't
    // owned by the Encoder.
    av_dict_free(&options);
    e.check(header, "header");
    if (cover) {
        AVPacket* picture = av_packet_alloc();
        if (!picture) e.fail("memory", AVERROR(ENOMEM));
        const int made = av_new_packet(picture, static_cast<int>(tags->cover->jpeg.size()));
        if (made >= 0) {
            std::memcpy(picture->data, tags->cover->jpeg.data(), tags->cover->jpeg.size());
            picture->stream_index = cover->index;
            picture->flags |= AV_PKT_FLAG_KEY;
        }
        // A failed allocation is carried along as the status, so the packet is freed on every path
        // before the check can throw. av_write_frame leaves the packet to its caller.
        const int written = made < 0 ? made : av_write_frame(e.format, picture);
        av_packet_free(&picture);
        e.check(written, "cover");
    }

    AudioBlock block(channels, bufferFrames);
    std::vector<const float*> planes(channels);
    while (source.position().value() < source.length().value()) {
        const std::size_t frames = source.read(block);
        // Ends the loop if the source runs dry before its stated length, where the position might
        // not move any further.
        if (frames == 0) break;
        // The pointers lead into the block, which the next read fills again; queue is done with
        // them by then.
        for (std::size_t c = 0; c < channels; ++c)
            planes[c] = block.channel(c).data();
        e.queue(planes, static_cast<int>(frames));
        e.encodeQueued(false);
    }
    // What the resampler still holds, the last short frame, then the encoder's tail.
    e.queue({}, 0);
    e.encodeQueued(true);
    // A null frame starts the flush. No frame may follow it, and drain then runs until the encoder
    // reports its end.
    e.check(avcodec_send_frame(e.codec, nullptr), "encoding");
    e.drain();
    // Must follow the last packet, since it writes the movie box that indexes them all.
    e.check(av_write_trailer(e.format), "trailer");
}

}  // namespace

// Keeps the source's rate if it is listed and not above the largest we write. Otherwise rates over
// 44100 get the largest and the rest 44100: 96000 gives largestSampleRate, 30000 gives 44100.
// Fractions are cut off first.
int outputSampleRate(double sourceRate) {
    const int rate = static_cast<int>(sourceRate);
    if (rate <= largestSampleRate &&
        std::find(aacRates.begin(), aacRates.end(), rate) != aacRates.end())
        return rate;
    return rate > 44100 ? static_cast<int>(largestSampleRate) : 44100;
}

void write(AudioFileReader& source, const std::filesystem::path& destination, int bitRate,
           std::size_t bufferFrames) {
    encode(source, destination, bitRate, nullptr, bufferFrames);
}

// The track item is added only after encode has returned, when the file is closed. Track 0 of 12
// is stored as number 0 and count 12; a negative number is stored as 0 too, and a count of 300 as
// 255 to fit its byte.
void write(AudioFileReader& source, const std::filesystem::path& destination, int bitRate,
           const Tags& tags, std::size_t bufferFrames) {
    encode(source, destination, bitRate, &tags, bufferFrames);
    if (tags.track && tags.track->first <= 0)
        addTrackNumberAtom(destination, 0, std::clamp(tags.track->second, 0, 255));
}

}  // namespace cadrillo::AACFileWriter
