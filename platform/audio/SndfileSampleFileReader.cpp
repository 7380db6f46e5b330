/*
 * Decodes a whole sound file into one float vector per channel: it opens the file, refuses a shape
 * without audio, then reads interleaved blocks and deals their samples out until libsndfile
 * returns no more. The handle closes itself on every way out, and the errors thrown here name the
 * file without its folder.
 */
#include "platform/audio/SndfileSampleFileReader.h"

#include <sndfile.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace cadrillo {

namespace {

struct Closer {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

}  // namespace

SampleFileContents SndfileSampleFileReader::read(const std::filesystem::path& file) const {
    SF_INFO info{};
    std::unique_ptr<SNDFILE, Closer> handle(sf_open(file.c_str(), SFM_READ, &info));
    // With no handle to ask, the null one yields the error of the failed open.
    if (!handle)
        throw std::runtime_error("Couldn't read " + file.filename().string() + ": " +
                                 sf_strerror(nullptr));
    if (info.channels < 1 || info.samplerate <= 0 || info.frames < 0)
        throw std::runtime_error("Couldn't read " + file.filename().string() + ": no audio in it");

    const auto channels = static_cast<std::size_t>(info.channels);
    SampleFileContents out;
    out.rate = info.samplerate;
    out.channels.assign(channels, {});
    for (auto& channel : out.channels)
        channel.reserve(static_cast<std::size_t>(info.frames));

    // In blocks, so a file whose header claims more frames than it holds reads what it has.
    constexpr sf_count_t blockFrames = 16384;
    std::vector<float> block(static_cast<std::size_t>(blockFrames) * channels);
    for (;;) {
        const sf_count_t got = sf_readf_float(handle.get(), block.data(), blockFrames);
        if (got <= 0) break;
        // With 2 channels, the second sample of frame 3 lies at 3 * 2 + 1 = 7.
        for (sf_count_t i = 0; i < got; ++i)
            for (std::size_t c = 0; c < channels; ++c)
                out.channels[c].push_back(block[static_cast<std::size_t>(i) * channels + c]);
    }
    // The loop ends alike at the file's end and on an error; a decoding error discards what was
    // read.
    if (sf_error(handle.get()) != SF_ERR_NO_ERROR)
        throw std::runtime_error("Couldn't read " + file.filename().string() + ": " +
                                 sf_strerror(handle.get()));
    return out;
}

}  // namespace cadrillo
