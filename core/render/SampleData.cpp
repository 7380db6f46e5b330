/*
 * Loads a sampled instrument from the resources folder. The JSON description is read first, since
 * it decides whether the data comes from a raw file or an encoded one, and its spans then cut that
 * data into samples. Both cutting functions return one entry per span in span order, empty ones
 * included, because zones refer to samples by index. A file that is absent and one that does not
 * read lead to different errors.
 */
#include "core/render/SampleData.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "core/model/FileNaming.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

std::int64_t roundedFrame(double frame) {
    const double r = std::round(frame);
    // NaN would pass through the clamp, and a double outside the 64-bit range must not be cast, so
    // both are settled first.
    if (std::isnan(r)) return 0;
    return static_cast<std::int64_t>(std::clamp(r, -9e18, 9e18));
}

// An empty file gives an empty string; nullopt means that opening or reading failed.
std::optional<std::string> readWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

bool isRegularFile(const fs::path& file) {
    // With the error code a failed lookup reads as false instead of throwing.
    std::error_code ec;
    return fs::is_regular_file(file, ec);
}

// The file is the folder's own: resolving links does not lead out of the folder.
bool staysInside(const fs::path& folder, const fs::path& file) {
    std::error_code ec;
    const auto root = fs::canonical(folder, ec);
    if (ec) return false;
    const auto target = fs::canonical(file, ec);
    if (ec) return false;
    // Only a direct child of the folder passes; a link to a file in a subfolder does not.
    return target.parent_path() == root;
}

}  // namespace

SampleData SampleData::cutRaw(std::string_view bytes, const std::vector<SampleSpan>& spans) {
    // An odd last byte is left out.
    const auto count = static_cast<std::int64_t>(bytes.size() / 2);
    SampleData out;
    out.channels.reserve(spans.size());
    out.rates.reserve(spans.size());
    for (const auto& span : spans) {
        const std::int64_t lo = std::clamp<std::int64_t>(span.start, 0, count);
        // Clamping from lo turns a span that ends before its start into an empty sample.
        const std::int64_t hi = std::clamp<std::int64_t>(span.end, lo, count);
        std::vector<float> channel;
        channel.reserve(static_cast<std::size_t>(hi - lo));
        for (std::int64_t i = lo; i < hi; ++i) {
            const auto low = static_cast<unsigned char>(bytes[static_cast<std::size_t>(2 * i)]);
            const auto high =
                static_cast<unsigned char>(bytes[static_cast<std::size_t>(2 * i + 1)]);
            // The bytes 00 80 make 0x8000, which is -32768 as signed and -1.0 after scaling.
            const auto value =
                static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
            channel.push_back(static_cast<float>(value) * (1.0f / 32768.0f));
        }
        out.channels.push_back({std::move(channel)});
        out.rates.push_back(span.rate);
    }
    return out;
}

SampleData SampleData::cutEncoded(const SampleFileContents& file, const SoundMeta& meta) {
    const auto frames = static_cast<std::int64_t>(file.frames());
    // With a 48000 Hz file and spans counted at 24000 the scale is 2: frames 100 to 200 become 200
    // to 400, and a rate of 44100 becomes 88200 so that the pitch stays.
    const double scale = file.rate / meta.fileRate.value_or(SoundMeta::defaultFileRate);
    SampleData out;
    out.channels.reserve(meta.samples.size());
    out.rates.reserve(meta.samples.size());
    for (const auto& span : meta.samples) {
        // A negative start counts from 0, as in raw data.
        const std::int64_t lo = std::clamp<std::int64_t>(
            roundedFrame(scale * static_cast<double>(span.start)), 0, frames);
        // lo + 1 keeps one frame of a span that rounds to nothing; where lo is already the end,
        // the outer min leaves it empty.
        const std::int64_t hi =
            std::min(std::max(roundedFrame(scale * static_cast<double>(span.end)), lo + 1), frames);
        // The range comes from the first channel's length and is used on all, so the channels must
        // have one length.
        std::vector<std::vector<float>> channels;
        channels.reserve(file.channels.size());
        for (const auto& channel : file.channels)
            channels.emplace_back(channel.begin() + lo, channel.begin() + std::max(lo, hi));
        out.channels.push_back(std::move(channels));
        out.rates.push_back(scale * span.rate);
    }
    return out;
}

LoadedSound LoadedSound::load(const fs::path& resources, InstrumentPreset preset,
                              const SampleFileReader& reader) {
    const std::string name(enumName(preset));
    const std::string shown(displayName(preset));
    const auto missing = [&] {
        return SoundLoadError(SoundLoadError::Kind::missing,
                              "The " + shown + " sound isn't in the app.");
    };
    const auto unreadable = [&] {
        return SoundLoadError(SoundLoadError::Kind::unreadable,
                              "Couldn't read the " + shown + " sound.");
    };

    const auto descriptionFile = resources / (name + ".json");
    if (!isRegularFile(descriptionFile)) throw missing();
    const auto description = readWhole(descriptionFile);
    if (!description) throw unreadable();
    LoadedSound sound;
    try {
        sound.meta = SoundMeta::parse(*description);
    } catch (const DecodingError&) {
        throw unreadable();
    }

    if (!sound.meta.audio) {
        const auto rawFile = resources / (name + ".pcm");
        if (!isRegularFile(rawFile)) throw missing();
        const auto bytes = readWhole(rawFile);
        if (!bytes) throw unreadable();
        sound.data = SampleData::cutRaw(*bytes, sound.meta.samples);
        return sound;
    }

    // The description names a file beside it: one plain name split into a resource name
    // and an extension, never a path and never a link that leads out of the folder.
    const std::string& audio = *sound.meta.audio;
    // The first dot must have text on both sides: piano.m4a passes this test, .m4a does not.
    const auto dot = audio.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == audio.size() ||
        !FileNaming::isPlainComponent(audio))
        throw missing();
    const auto audioFile = resources / audio;
    if (!isRegularFile(audioFile) || !staysInside(resources, audioFile)) throw missing();
    // cutEncoded divides by this rate, so zero, negative and non-finite values stop here; an
    // absent rate uses the default.
    if (sound.meta.fileRate && !(*sound.meta.fileRate > 0 && std::isfinite(*sound.meta.fileRate)))
        throw unreadable();
    SampleFileContents contents;
    try {
        contents = reader.read(audioFile);
    } catch (const std::exception&) {
        throw unreadable();
    }
    // Written as a negation so that a NaN rate fails too.
    if (contents.channels.empty() || !(contents.rate > 0)) throw unreadable();
    sound.data = SampleData::cutEncoded(contents, sound.meta);
    return sound;
}

}  // namespace cadrillo
