/*
 * Opens an audio file by trial: libsndfile gets it first, FFmpeg second, and the first reader that
 * accepts it is returned. The extension decides only whose error is thrown when both refuse it.
 * Failures to open the file itself are thrown before either library is tried.
 */
#include "platform/audio/SystemAudioFileOpener.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <system_error>

#include "core/analysis/AudioFileError.h"
#include "core/text/Unicode.h"
#include "platform/audio/FFmpegAudioFileReader.h"
#include "platform/audio/SndfileAudioFileReader.h"

namespace cadrillo {

namespace {

bool isFFmpegExtension(const std::filesystem::path& file) {
    auto extension = text::asciiLowercased(file.extension().string());
    return extension == ".m4a" || extension == ".aac" || extension == ".mp4";
}

}  // namespace

std::unique_ptr<AudioFileReader> SystemAudioFileOpener::openForReading(
    const std::filesystem::path& file) const {
    // The system's own errors (missing file, no permission, a folder) come first and
    // unchanged.
    int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        throw std::filesystem::filesystem_error("cannot open audio file", file,
                                                std::error_code(errno, std::generic_category()));
    struct stat facts {};
    if (::fstat(descriptor, &facts) != 0 || !S_ISREG(facts.st_mode)) {
        ::close(descriptor);
        throw std::filesystem::filesystem_error("cannot open audio file", file,
                                                std::make_error_code(std::errc::is_a_directory));
    }
    std::optional<AudioFileError> sndfileError;
    try {
        // The reader owns the descriptor from here and closes it even when it throws, so it isn't
        // closed here and FFmpeg opens the file anew by its path.
        return std::make_unique<SndfileAudioFileReader>(descriptor, file);
    } catch (const AudioFileError& error) {
        sndfileError = error;
    }
    try {
        return std::make_unique<FFmpegAudioFileReader>(file);
    } catch (const AudioFileError& error) {
        if (isFFmpegExtension(file)) throw;
    }
    // Reached only through the first catch, so the optional holds an error here.
    throw *sndfileError;
}

}  // namespace cadrillo
