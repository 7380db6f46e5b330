/*
 * Turns away a regular file of zero bytes before the opener sees it; a path whose status or size
 * cannot be read counts as not arriving, so a missing file goes on to the opener and fails with
 * the opener's own error.
 */
#include "core/analysis/AudioFileOpening.h"

#include <system_error>

namespace cadrillo::AudioFileOpening {

bool isStillArriving(const std::filesystem::path& file) {
    std::error_code error;
    auto status = std::filesystem::status(file, error);
    if (error || !std::filesystem::is_regular_file(status)) return false;
    auto size = std::filesystem::file_size(file, error);
    return !error && size == 0;
}

std::unique_ptr<AudioFileReader> open(const std::filesystem::path& file,
                                      const AudioFileOpener& opener) {
    if (isStillArriving(file)) throw StillArriving(file.filename().string());
    return opener.openForReading(file);
}

}  // namespace cadrillo::AudioFileOpening
