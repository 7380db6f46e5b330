/*
 * Takes a fingerprint of a part's three files so that a later one can be compared with it. A file
 * that appears, vanishes or is replaced makes two stamps unequal.
 */
#include "app/parts/PartDocument.h"

#include <sys/stat.h>

#include "core/library/ScoreFile.h"
#include "core/model/FileNaming.h"
#include "core/model/LibraryLayout.h"
#include "core/model/PartExtras.h"

namespace cadrillo {

namespace {

// A failed stat gives none, whatever the reason. Times become one 64-bit count of nanoseconds: 2 s
// and 5 ns give 2'000'000'005, so changes within one second still differ.
std::optional<PartFilesStamp::File> stampOf(const std::optional<std::filesystem::path>& file) {
    struct stat status {};
    if (!file || ::stat(file->c_str(), &status) != 0) return std::nullopt;
    constexpr std::int64_t billion = 1'000'000'000;
    return PartFilesStamp::File{
        static_cast<std::int64_t>(status.st_size),
        static_cast<std::int64_t>(status.st_mtim.tv_sec) * billion + status.st_mtim.tv_nsec,
        static_cast<std::int64_t>(status.st_ctim.tv_sec) * billion + status.st_ctim.tv_nsec,
        static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

PartFilesStamp PartFilesStamp::of(const InstrumentPart& part,
                                  const std::filesystem::path& songFolder) {
    PartFilesStamp stamp;
    stamp.songFolder = songFolder;
    stamp.file = part.file;
    stamp.midi =
        stampOf(FileNaming::resolveStoredName(LibraryLayout::partsFolder(songFolder), part.file));
    stamp.sidecar = stampOf(PartExtras::fileURL(part.file, songFolder));
    stamp.score = stampOf(ScoreFile::url(part, songFolder));
    return stamp;
}

}  // namespace cadrillo
