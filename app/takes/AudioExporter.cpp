/*
 * Turns a take mix into one finished file on disk. An export builds the mix's composition once and
 * reads it through a MixedAudioReader; the WAV path pulls blocks from that reader and writes them
 * with libsndfile, while the M4A path hands the reader to the AAC writer with tags made here.
 * Failures on the WAV path come out as AudioFileError, but cover art that can't be read or encoded
 * is left out and the export goes on.
 */
#include "app/takes/AudioExporter.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <sndfile.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "core/analysis/AudioFileError.h"
#include "core/library/PrivateFolder.h"
#include "core/library/WorkFolder.h"

namespace cadrillo::AudioExporter {

namespace {

constexpr int aacBitRate = 256000;
constexpr int largestArtSide = 1400;

}  // namespace

std::string_view text(Format format) {
    return format == Format::m4a ? "m4a" : "wav";
}

std::filesystem::path temporaryFolder(const std::filesystem::path& work) {
    PrivateFolder::ensure(work);
    return PrivateFolder::makeFresh(work, WorkFolder::exportPrefix);
}

std::optional<AACFileWriter::Tags::Cover> jpegArt(const std::filesystem::path& image) {
    QImageReader reader(QString::fromStdString(image.string()));
    // Applies the orientation stored in the file, so the width and height measured below are those
    // of the upright picture.
    reader.setAutoTransform(true);
    QImage picture = reader.read();
    if (picture.isNull()) return std::nullopt;
    // Smaller pictures keep their size. A 2800 × 1400 picture comes out as 1400 × 700.
    if (std::max(picture.width(), picture.height()) > largestArtSide)
        picture = picture.scaled(largestArtSide, largestArtSide, Qt::KeepAspectRatio,
                                 Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    // JPEG has no transparency, so the picture is brought to plain 24-bit RGB first.
    if (!writer.write(picture.convertToFormat(QImage::Format_RGB888))) return std::nullopt;
    return AACFileWriter::Tags::Cover{bytes.toStdString(), picture.width(), picture.height()};
}

AACFileWriter::Tags metadataItems(const Tags& tags) {
    // The fields are filled by position: the artist goes in twice, and the two empties are the
    // track and the cover, set below when the song has them.
    AACFileWriter::Tags items{tags.title, tags.artist,  tags.artist,
                              tags.album, std::nullopt, std::nullopt};
    // Number and count are clamped separately: track 300 of 12 becomes 255 of 12.
    if (tags.track)
        items.track = std::pair{std::clamp(tags.track->first, 0, 255),
                                std::clamp(tags.track->second, 0, 255)};
    if (tags.artURL) items.cover = jpegArt(*tags.artURL);
    return items;
}

void writeWAV(const std::vector<MixedAudioReader::Track>& composition,
              const std::filesystem::path& destination) {
    MixedAudioReader mix(composition);
    SF_INFO info{};
    info.samplerate = static_cast<int>(MixedAudioReader::rate);
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* file = sf_open(destination.c_str(), SFM_WRITE, &info);
    const std::string name = destination.filename().string();
    // With no handle to ask, libsndfile gives the reason of the failed open for a null one.
    if (!file) throw AudioFileError(name, sf_strerror(nullptr));
    AudioBlock block(2, 8192);
    // Room for one full block in both channels, so the loop never has to grow it.
    std::vector<float> interleaved(2 * block.capacity());
    for (;;) {
        const std::size_t frames = mix.read(block);
        if (frames == 0) break;
        for (std::size_t i = 0; i < frames; ++i) {
            // The mix comes as one array per channel, WAV wants them alternating: frame 3 lands at
            // 6 and 7.
            interleaved[2 * i] = block.channel(0)[i];
            interleaved[2 * i + 1] = block.channel(1)[i];
        }
        if (sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(frames)) !=
            static_cast<sf_count_t>(frames)) {
            // The text is copied before the close, as the handle can't be asked afterwards.
            const std::string message = sf_strerror(file);
            sf_close(file);
            throw AudioFileError(name, message);
        }
    }
    // Closing completes the header, so an error here fails the export too.
    if (sf_close(file) != 0)
        throw AudioFileError(name, "The file “" + name + "” couldn't be finished.");
}

void export_(const TakeMix& mix, Format format, const Tags& tags,
             const std::filesystem::path& destination) {
    const auto composition = mix.composition();
    // A WAV carries no tags, so the cover isn't even decoded for it.
    if (format == Format::wav) {
        writeWAV(composition, destination);
        return;
    }
    MixedAudioReader reader(composition);
    AACFileWriter::write(reader, destination, aacBitRate, metadataItems(tags));
}

}  // namespace cadrillo::AudioExporter
